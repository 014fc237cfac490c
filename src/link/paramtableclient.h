#pragma once

// The module's parameter table as a caller outside the worker sees it: read it whole (CRC
// checked), write it whole (entries acknowledged, CRC verified, stored), ask the module's version,
// and read the link again after a firmware run. Each call runs in the calling thread with local
// waits, so that thread's events go on, and meets the worker only through the hubs, as the pages
// do. Used by the parameter table page, the firmware page, dazirarav-cli and the station.

#include "core/payloadrecords.h"

#include <QMap>
#include <QString>
#include <functional>

class ParamTableClient {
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

    explicit ParamTableClient(StopCheck stopped = {}, Progress progress = {})
        : m_stopped(std::move(stopped)), m_progress(std::move(progress)) {}

    // False, with the reason in error, when the CRC is wrong or the table does not arrive in time.
    bool read(QMap<quint32, float>* table, QString* error);
    // The worker's table write (0.0 where table has no entry, the CRC computed); true once the
    // module confirmed the CRC and the store. Only a read proves what the module holds then.
    // Ends early, the worker told to stop, when the module answers none of its entries.
    bool write(const QMap<int, float>& table, QString* error);
    // Asks for the version message until one arrives or timeoutMs pass.
    bool askVersion(VersionPayload* version, int timeoutMs);
    // After a firmware run (whose end gave the link its readers back): the port back at the
    // link's rate, then waits until the restarted module answers its version.
    bool resumeAfterUpgrade(VersionPayload* version, int timeoutMs);

private:
    static constexpr int kReadAttempts = 3;
    static constexpr int kReadRetryPauseMs = 1000;

    bool readOnce(QMap<quint32, float>* table, QString* error, bool* crcFailed);
    bool stopped() const { return m_stopped && m_stopped(); }
    // Waits in short local loops until done() holds, the time passes or the caller stops.
    bool waitFor(const std::function<bool()>& done, int timeoutMs, const std::function<void()>& step = {},
                 int pauseMs = 20);

    StopCheck m_stopped;
    Progress m_progress;
};
