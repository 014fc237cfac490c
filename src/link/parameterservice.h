#pragma once

// Every parameter request of the program goes through here: the six named parameters, values set
// until acknowledged and the flash store, the parameter table read and written, the module's
// version asked, the link read again after a firmware run. Requests that the link's worker runs
// to their end (request*) report through the pages' messages; the waiting calls run in the calling
// thread with local waits, so that thread's events go on. A service speaks to the link that
// serves the pages when it is made, and hears only that link's acknowledges. Used by the pages,
// the parameter setting dialog, dazirarav-cli, the station, the bench calibration and the
// parameter backup of a firmware run.

#include "parameterlinkstate.h"

#include "core/payloadrecords.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

class ParameterService {
public:
    // Tells whether the caller must stop waiting (the user cancelled, Ctrl-C).
    using StopCheck = std::function<bool()>;
    // A progress text of the running transfer.
    using Progress = std::function<void(const QString& text)>;

    static constexpr int kReadTimeoutMs = 15000;
    // The worker waits up to 5 s for each unacknowledged entry before going on; a write whose
    // module acknowledged nothing for that long while its entries went out is given up.
    static constexpr int kWriteTimeoutMs = 15 * 60 * 1000;
    static constexpr int kEntryAnswerMs = 5000;
    static constexpr int kVersionTimeoutMs = 5000;
    // A value set: acknowledged within this (at full pacing), resent after each unanswered pause.
    static constexpr int kValueTimeoutMs = 3000;
    static constexpr int kValueResendPauseMs = 100;
    static constexpr int kStoreTimeoutMs = 3000;
    static constexpr int kStorePollMs = 20;

    // Marks a parameter request of the user's as running for as long as it lives: the pages
    // refuse another one meanwhile, and the program is not ended for an installer.
    class RunningRequest {
    public:
        RunningRequest() { ++s_running; }
        ~RunningRequest() { --s_running; }
        RunningRequest(const RunningRequest&) = delete;
        RunningRequest& operator=(const RunningRequest&) = delete;
    };
    static bool requestRunning() { return s_running > 0; }

    explicit ParameterService(StopCheck stopped = {}, Progress progress = {});

    // Run by the link's worker. The named parameters: read (page message 804 and status texts),
    // or set and stored.
    void requestNamedRead();
    void requestNamedWrite(const ImuParamData& values);
    // The table: read (page messages 806), written (807), or the module's defaults restored.
    void requestTableRead();
    void requestTableWrite(const QMap<int, float>& table);
    void requestDefaults();
    // The table transfer running on this link stops at its next check, quietly.
    void abortTableTransfer();

    // Sets the values in index order, each sent until acknowledged or kValueTimeoutMs pass;
    // returns how many were acknowledged. acknowledged is called with the count after each one.
    int setValues(const QMap<quint32, float>& values, const std::function<void(int)>& acknowledged = {});
    // Sends the flash save; true when the module acknowledged it in time. A stop ends the wait.
    bool storeToFlash();
    // The result of the acknowledge last heard since a set or store began; -1 for none.
    qint32 lastAckResult() const { return m_link->ack.result(); }

    // False, with the reason in error, when the CRC is wrong or the table does not arrive in time.
    bool readTable(QMap<quint32, float>* table, QString* error);
    // The worker's table write (0.0 where table has no entry, the CRC computed); true once the
    // module confirmed the CRC and the store. Only a read proves what the module holds then.
    // Ends early, the worker told to stop, when the module answers none of its entries.
    bool writeTable(const QMap<int, float>& table, QString* error);
    // Asks for the version message until one arrives or timeoutMs pass.
    bool askVersion(VersionPayload* version, int timeoutMs);
    // After a firmware run (whose end gave the link its readers back): the port back at the
    // link's rate, then waits until the restarted module answers its version.
    bool resumeAfterUpgrade(VersionPayload* version, int timeoutMs);

private:
    static constexpr int kReadAttempts = 3;
    static constexpr int kReadRetryPauseMs = 1000;

    bool readTableOnce(QMap<quint32, float>* table, QString* error, bool* crcFailed);
    void sendTableRequest(const QVariant& request, const QVariant& table = QVariant());
    bool stopped() const { return m_stopped && m_stopped(); }
    // Waits in short local loops until done() holds, the time passes or the caller stops.
    bool waitFor(const std::function<bool()>& done, int timeoutMs, const std::function<void()>& step = {},
                 int pauseMs = 20);

    static std::atomic<int> s_running;

    StopCheck m_stopped;
    Progress m_progress;
    std::shared_ptr<ParameterLinkState> m_link;
};
