#pragma once

// The production station: runs every unit of a recipe at once, one unit per link, each in a
// process of its own (the unit runner of dazirarav-cli, "station unit"), so a unit that fails,
// hangs, crashes or loses its link never touches the others, and the process-wide flags of the
// link and upgrade code belong to one unit each. Every report a unit writes is put into the
// records as it arrives, and nothing of a unit is shown before it is recorded: while the records
// file is busy (another writer holds it) the reports wait and are tried again, and a unit whose
// reports still cannot be written fails NOT_RECORDED. A unit that overruns its time is killed and
// fails with TIMEOUT, one that ends without a verdict is closed as "interrupted". Finished runs
// are copied to a shared PostgreSQL database when one is set, by a process beside the station,
// and stay queued here while it cannot be reached.

#include "core/stationevent.h"
#include "core/stationrecipe.h"
#include "station/stationstore.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <memory>

// One unit to run: its link as dazirarav-cli's LINK options, and the label scanned from its box.
struct StationUnitLink {
    QStringList
        linkArguments;    // e.g. {"--serial", "/dev/ttyUSB0"} or {"--can", "0x51", "--plugin", "peakcan"}
    QString scannedLabel; // empty: none scanned
    QString linkName() const { return linkArguments.join(' '); }
    // "serial:PORT", "can:CHANNEL" (on this CAN plug-in) or a bare serial port; false when empty.
    bool setLink(const QString& link, const QString& canPlugin);
};

class StationEngine : public QObject {
    Q_OBJECT
public:
    // The shared database's address, for the copying process.
    static constexpr const char* kSyncUrlVariable = "DAZIRARAV_SYNC_URL";

    explicit StationEngine(QObject* parent = nullptr);
    ~StationEngine() override;

    // Opens (or creates) the records and closes the runs a killed station left open; false
    // with the reason when the file cannot be opened or another station holds it.
    bool openRecords(const QString& path, QString* error);
    // The runs the last openRecords found cut off.
    int interruptedAtOpen() const { return m_interruptedAtOpen; }
    StationStore& records() { return m_store; }

    // dazirarav-cli, beside this program by default.
    void setUnitProgram(const QString& path) { m_unitProgram = path; }
    // The most a unit may take; killed and failed beyond it.
    void setUnitTimeout(int ms) { m_unitTimeoutMs = ms; }
    // How long reports wait for a busy records file before their units fail NOT_RECORDED.
    void setRecordPatience(int ms) { m_recordPatienceMs = ms; }
    // postgresql://... to copy every finished run to; empty: none.
    void setSyncUrl(const QString& url) { m_syncUrl = url; }

    // Starts one run per unit; false when a run is going on or the records are not open.
    bool start(const QString& recipePath, const StationRecipe& recipe, const QVector<StationUnitLink>& units,
               const QString& operatorName);
    bool isRunning() const { return m_running > 0; }
    // Kills every unit still running; their runs fail with CANCELLED.
    void cancel();
    // Ends one unit's run and records it as "stopped" (STOPPED); the others go on. The unit is
    // asked to close its link first and killed if it has not ended within a few seconds.
    void stopUnit(int unit);
    bool isUnitRunning(int unit) const;
    // Copies every finished run not yet copied, in a process of its own, so a shared database
    // that stalls holds up no unit; syncFailed tells when it could not.
    void requestSync();
    // Waits, at most the sync patience, for the copy under way (and one asked for meanwhile);
    // a copy still hanging then is ended and its runs stay queued.
    void finishSync();

    QString runId(int unit) const;

Q_SIGNALS:
    // Every report of a unit, as recorded.
    void unitReport(int unit, const StationEvent& event);
    // A step began (result "RUN") or ended ("PASS", "FAIL", "SKIP").
    void unitStep(int unit, const QString& step, const QString& result, const QString& reason);
    // The unit's run ended and is recorded so: "PASS", "FAIL", "stopped" or "interrupted".
    void unitFinished(int unit, const QString& verdict, const QString& reason);
    void syncFailed(const QString& reason);
    // Every unit ended.
    void finished(int passed, int failed);

private:
    struct Unit {
        StationUnitLink spec;
        QString runId;
        std::unique_ptr<QProcess> process;
        QTimer deadline;
        QByteArray pending; // a line not yet complete
        QString verdict;
        QString reason;
        QString closeStatus; // set when the station ended the unit itself
        QString closeReason;
        qint64 closedAtMs = 0; // when, on the reports' monotonic clock
        bool exited = false;   // the unit's process ended
        QString exitNote;      // how, when it gave no verdict
        bool done = false;     // its run is closed and counted
        bool notRecorded = false;
    };

    // The run's id, once the records took it; empty when they stayed busy.
    QString beginRun(const StationRun& run);
    void readLines(int index);
    // Queues the lines for the records; they are written together at the next pass of the
    // event loop, so reports that arrive together from several units cost one commit.
    void handleLines(int index, const QList<QByteArray>& lines);
    // Writes the queued reports and closes the runs of units that ended; tried again later
    // while the records are busy.
    void flushReports();
    void retryLater();
    // The records stayed busy beyond the patience: every unit still waiting on them fails.
    void giveUpRecording();
    bool recordQueued();
    bool closeNotRecorded(const QString& runId);
    // False while its run could not be closed in the records.
    bool closeUnit(int index);
    void unitEnded(int index, int exitCode, QProcess::ExitStatus status);
    void overrun(int index);
    void endUnit(Unit& unit, const QString& status, const QString& reason);

    StationStore m_store;
    std::unique_ptr<QLockFile> m_lock;
    int m_interruptedAtOpen = 0;
    QString m_unitProgram;
    int m_unitTimeoutMs = 10 * 60 * 1000;
    int m_recordPatienceMs;
    QElapsedTimer m_busySince; // valid while the records refuse what waits for them
    QString m_syncUrl;
    QString m_recordsPath;
    QProcess m_sync;
    bool m_syncAgain = false; // runs finished while a copy was under way
    std::vector<std::unique_ptr<Unit>> m_units;
    QVector<StationStore::Report> m_queue;
    QVector<int> m_queueUnits;
    QStringList m_notClosed; // runs failed NOT_RECORDED whose failure the records refused too
    QTimer m_flushTimer;
    int m_running = 0;
    int m_passed = 0;
    int m_failed = 0;
};
