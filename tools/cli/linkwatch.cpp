/*
 * Watches a LinkSession for a lost link. The link counts as lost when the received byte count,
 * having changed at least once, stays unchanged for kSilenceMs, or when the session reports its
 * device gone. The device is checked at most every 250 ms. Call watch first; with no session,
 * nothing is ever reported lost.
 */
#include "linkwatch.h"

#include "linksession.h"

#include "link/modulelink.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>

namespace {
constexpr int kDeviceCheckMs = 250;
constexpr int kConfirmStepMs = 50;
} // namespace

void LinkWatch::watch(const LinkSession* session) {
    m_session = session;
    // Counting starts from the current total, so data received before watch does not count as
    // heard.
    m_lastBytes = session ? session->link().context()->recvBytes.load() : 0;
    m_heard = false;
    m_deviceGone = false;
    m_quietFor.start();
    m_sinceDeviceCheck.invalidate();
}

void LinkWatch::listen() {
    const quint64 bytes = m_session->link().context()->recvBytes;
    if (bytes != m_lastBytes) {
        m_lastBytes = bytes;
        m_heard = true;
        m_quietFor.restart();
    }
}

bool LinkWatch::deviceGone() {
    if (m_session && !m_deviceGone &&
        (!m_sinceDeviceCheck.isValid() || m_sinceDeviceCheck.elapsed() >= kDeviceCheckMs)) {
        m_sinceDeviceCheck.start();
        // Once the device is reported gone, no further checks are made until watch is called
        // again.
        m_deviceGone = m_session->deviceGone();
    }
    return m_deviceGone;
}

bool LinkWatch::lost() {
    if (!m_session)
        return false;
    listen();
    return deviceGone() || (m_heard && m_quietFor.elapsed() >= kSilenceMs);
}

bool LinkWatch::confirmLost() {
    if (!m_session)
        return false;
    // Invalidating the timer forces a fresh device check on the first call to lost().
    m_sinceDeviceCheck.invalidate();
    while (!lost()) {
        // Returns false if the module was never heard or new bytes arrived in the last 50 ms;
        // otherwise it waits 50 ms and checks again, until kSilenceMs of quiet makes lost() true.
        if (!m_heard || m_quietFor.elapsed() < kConfirmStepMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(kConfirmStepMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QString LinkWatch::why() const {
    return m_deviceGone ? QStringLiteral("the serial device is gone")
                        : QStringLiteral("the module has been silent for %1 s").arg(kSilenceMs / 1000);
}
