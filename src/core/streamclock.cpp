#include "streamclock.h"

StreamClock& StreamClock::instance() {
    static StreamClock clock;
    return clock;
}

qint64 StreamClock::nowMs() const {
    return m_replay ? m_replayUs / 1000 : Clock::system().nowMs();
}

std::optional<qint64> StreamClock::originMs() const {
    return m_replay ? std::optional<qint64>(0) : std::nullopt;
}

void StreamClock::followReplay(qint64 positionUs) {
    m_replayUs = positionUs;
    m_replay = true;
}

void StreamClock::followLink() {
    m_replay = false;
}
