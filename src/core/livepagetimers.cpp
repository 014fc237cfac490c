/*
 * Per-page plot timers. One ZoomHold per plot takes the user's wheel and press times, and the
 * hold-check timer releases holds older than the hold time. The auto-range timer only emits
 * autoRangeDue() for the page to act on. recordTaken() starts both timers and stop() halts both.
 */
#include "livepagetimers.h"

#include "core/log.h"

LivePageTimers::LivePageTimers(int plotCount, const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_holds(size_t(plotCount)) {
    // Children by name, so their running can be seen from the page.
    m_autoRangeTimer.setParent(this);
    m_autoRangeTimer.setObjectName("autoRangeTimer");
    m_autoRangeTimer.setInterval(kAutoRangeMs);
    m_holdCheckTimer.setParent(this);
    m_holdCheckTimer.setObjectName("holdCheckTimer");
    m_holdCheckTimer.setInterval(kHoldCheckMs);
    connect(&m_autoRangeTimer, &QTimer::timeout, this, &LivePageTimers::autoRangeDue);
    connect(&m_holdCheckTimer, &QTimer::timeout, this, &LivePageTimers::releaseExpired);
}

// The hold-check timer is the running flag: it runs whenever the timers run, while the auto-range
// timer stays off with a hold time of 0.
bool LivePageTimers::recordTaken() {
    if (m_holdCheckTimer.isActive())
        return false;
    if (m_autoRangeOn)
        m_autoRangeTimer.start();
    m_holdCheckTimer.start();
    LOG_DEBUG() << "开启任意缩放图表定时器";
    return true;
}

void LivePageTimers::stop() {
    m_autoRangeTimer.stop();
    m_holdCheckTimer.stop();
}

void LivePageTimers::setHoldSeconds(int seconds) {
    // 0 leaves m_holdSeconds as it was, and releaseExpired() goes on using it.
    m_autoRangeOn = seconds != 0;
    if (!m_autoRangeOn) {
        m_autoRangeTimer.stop();
        return;
    }
    m_holdSeconds = seconds;
    if (!m_autoRangeTimer.isActive())
        m_autoRangeTimer.start();
}

// plot must lie in 0..plotCount − 1; the vector is indexed unchecked.
void LivePageTimers::noteUserZoom(int plot, ZoomHold::Input input) {
    m_holds[size_t(plot)].note(input, m_clock.nowMs());
}

void LivePageTimers::releaseExpired() {
    const qint64 nowMs = m_clock.nowMs();
    // 10 s gives 10000 ms; each plot's press and wheel are released separately.
    const qint64 holdMs = qint64(m_holdSeconds) * 1000;
    for (ZoomHold& hold : m_holds) {
        hold.releaseIfExpired(ZoomHold::Input::Press, nowMs, holdMs);
        hold.releaseIfExpired(ZoomHold::Input::Wheel, nowMs, holdMs);
    }
}
