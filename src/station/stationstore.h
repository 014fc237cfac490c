#pragma once

// The station's records in an SQL database (SQLite locally, the same schema on a shared
// PostgreSQL server): units, runs, steps, measurements with their limits, and every line of a
// unit's transcript. Each report is written in a transaction of its own as it arrives, so a
// crash loses at most the report being written; a run still marked running when a station
// opens the database again was cut off and is closed as "interrupted".

#include "core/stationevent.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <functional>

struct StationRun {
    QString id; // UUID
    QString station;
    QString operatorName;
    QString recipeName;
    QString recipeHash;
    QString goldenHash; // SHA-256 of the golden file and the image the run used; empty: none
    QString imageHash;
    QString toolVersion;
    QString link;
    QString scannedLabel;
    QString serialNumber;
    quint32 firmwareVersion = 0;
    QString boardCode;
    QDateTime started;
    QDateTime ended;
    QString status; // "running", "PASS", "FAIL", "interrupted"
    QString reason;
    QString retestOf; // the serial number's previous run, empty for its first
};

struct StationMeasurementRow {
    QString runId;
    StationMeasurement measurement;
};

class StationStore {
public:
    // driver: "QSQLITE" with a file path, or "QPSQL" (see openRemote).
    StationStore();
    ~StationStore();
    StationStore(const StationStore&) = delete;
    StationStore& operator=(const StationStore&) = delete;

    // The SQLite file, created with its schema when new.
    bool openLocal(const QString& path, QString* error);
    // postgresql://[user[:password]@]host[:port]/database, or ?host=/socket/dir for a Unix
    // socket; the password may also come from PGPASSWORD. The schema is created when missing. A
    // statement waits at most 30 s, and a connection whose server vanished is noticed by
    // keepalives.
    bool openRemote(const QString& url, QString* error);
    bool isOpen() const;
    // How long one statement waits for a file another writer holds (SQLite); 5 s at first.
    void setBusyTimeout(int ms);
    QString lastError() const;

    // Closes every run left running (their station was killed or lost power); how many.
    int closeInterrupted();

    // A new run, status running; its id.
    QString beginRun(const StationRun& run);
    // Writes one report of the run with its transcript line, in one transaction.
    bool record(const QString& runId, const StationEvent& event, const QByteArray& line);
    // Writes reports that arrived together (of one run or several), with their lines, in one
    // transaction.
    struct Report {
        QString runId;
        StationEvent event;
        QByteArray line;
    };
    bool recordAll(const QVector<Report>& reports);
    // Ends a run that has no verdict of its own (cut off or overrun) with this status.
    bool closeRun(const QString& runId, const QString& status, const QString& reason, const QString& note);

    StationRun run(const QString& runId);
    // The runs of a serial number, oldest first.
    QVector<StationRun> history(const QString& serialNumber);
    // Finished and interrupted runs started at or after since (all when invalid), oldest first.
    QVector<StationRun> runsSince(const QDateTime& since);
    QVector<StationMeasurementRow> measurementsSince(const QDateTime& since);
    // Steps of a run: name, result, reason; in order.
    QVector<QStringList> steps(const QString& runId);
    QStringList transcript(const QString& runId);

    // Runs finished here and not yet copied to the shared database, oldest first.
    QStringList unsyncedRuns();
    // Copies one finished run with its steps, measurements and transcript into remote, once:
    // a run the remote already holds is left as it is there. Marks it copied here.
    bool pushRun(const QString& runId, StationStore& remote);
    // Copies every run not yet copied to the shared database at url; how many in copied.
    bool pushPending(const QString& url, int* copied, QString* error);

    QSqlDatabase database() const;

private:
    bool open(const QString& driver, QString* error);
    bool createSchema(bool shared);
    bool exec(const QString& sql, const QVariantList& values = {});
    // Runs work in one transaction of db: committed when it succeeds, rolled back when it fails
    // or the commit is refused (a refused commit leaves the transaction open). False, with
    // m_error set, on any failure.
    bool inTransaction(QSqlDatabase db, const std::function<bool()>& work);
    // One report's rows, inside the caller's transaction.
    bool write(const QString& runId, const StationEvent& event, const QByteArray& line);

    QString m_connection;
    QString m_error;
};
