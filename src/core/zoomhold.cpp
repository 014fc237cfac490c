/*
 * Keeps a wheel mark and a press mark, and drops the plot's hold only when both marks have
 * expired.
 */
#include "zoomhold.h"

void ZoomHold::note(Input input, qint64 nowMs) {
    m_held = true;
    Mark& m = mark(input);
    m.active = true;
    m.ms = nowMs;
}

void ZoomHold::releaseIfExpired(Input input, qint64 nowMs, qint64 holdMs) {
    Mark& m = mark(input);
    // A mark exactly holdMs old still holds.
    if (!m.active || nowMs - m.ms <= holdMs)
        return;
    m.active = false;
    if (!m_wheel.active && !m_press.active)
        m_held = false;
}
