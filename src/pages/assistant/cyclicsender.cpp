/*
 * Runs the cyclic send loop on a global thread pool thread and coordinates its end with the owner.
 * start claims m_running atomically and queues run. run re-checks m_enabled and m_quit on each
 * pass, waits on m_wake for the period, and clears m_running under m_mutex at the end. The
 * destructor sets m_quit, wakes the loop and blocks until m_running is false, so run does not
 * outlive the object it uses.
 */
#include "cyclicsender.h"


#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <chrono>

CyclicSender::CyclicSender(QObject* parent) : QObject(parent) {}

CyclicSender::~CyclicSender() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_quit = true;
    m_wake.notify_all();
    // A loop that was queued but has not started yet ends as soon as it starts.
    m_wake.wait(lock, [this] { return !m_running; });
}

quint16 CyclicSender::periodFromText(const QString& text) {
    bool ok = false;
    const uint period = text.trimmed().toUInt(&ok);
    // E.g. " 250 " gives 250, while "70000" or "abc" gives kDefaultPeriodMs.
    return ok && period >= 1 && period <= 65535 ? quint16(period) : kDefaultPeriodMs;
}

void CyclicSender::start(const QByteArray& bytes, quint16 periodMs) {
    // exchange sets m_running and returns its old value, so a second start while a loop is running
    // or queued does nothing.
    if (!m_enabled || m_running.exchange(true))
        return;
    QThreadPool::globalInstance()->start([this, bytes, periodMs] { run(bytes, periodMs); });
}

void CyclicSender::run(const QByteArray& bytes, quint16 periodMs) {
    // A zero period passed in directly also falls back to the default.
    const auto pause = std::chrono::milliseconds(periodMs ? periodMs : kDefaultPeriodMs);
    quint32 unreported = 0;
    QElapsedTimer sinceReport;
    bool quit = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        quit = m_quit;
    }
    while (m_enabled && !quit) {
        // A firmware upgrade owns the link: its bootloader dialogue takes no other bytes.
        if (!SendDataHandleManager::instance()->upgradeRunning()) {
            SerialPortManager::instance()->sendBytes(bytes);
            unreported += quint32(bytes.size());
        }
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            quit = m_wake.wait_for(lock, pause, [this] { return m_quit; });
        }
        // The timer is invalid on the first pass, so the first send is reported at once.
        if (!sinceReport.isValid() || sinceReport.elapsed() > kCountIntervalMs) {
            Q_EMIT bytesSent(unreported);
            unreported = 0;
            sinceReport.start();
        }
    }
    if (unreported > 0)
        Q_EMIT bytesSent(unreported);
    Q_EMIT finished();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
    m_wake.notify_all();
}
