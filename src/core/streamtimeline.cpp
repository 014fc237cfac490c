#include "streamtimeline.h"

StreamTimeline::Reading StreamTimeline::take() {
    const qint64 nowMs = m_clock.nowMs();
    const std::optional<qint64> origin = m_clock.originMs();
    Reading reading;
    if (!m_started || origin.has_value() != m_fromOrigin || nowMs < m_lastMs) {
        m_started = true;
        m_fromOrigin = origin.has_value();
        m_startMs = origin.value_or(nowMs);
        reading.restarted = true;
    }
    m_lastMs = nowMs;
    reading.elapsedMs = double(nowMs - m_startMs);
    return reading;
}
