#pragma once

// Keeps a log line that can come once per frame from flooding the log: at 1000 frames a second
// the 10 MiB of log files would hold under two minutes. The first line of a kind is written;
// the same line again (same key) within a second is only counted, and the next one written
// after the second carries that count.

#include "clock.h"

#include <QtGlobal>

class RepeatGate {
public:
    static constexpr qint64 kIntervalMs = 1000;

    explicit RepeatGate(const Clock& clock = Clock::system()) : m_clock(clock) {}

    // True when the line with this key is to be written now; heldBack() then tells how many
    // equal lines were dropped before it.
    bool pass(quint64 key) {
        const qint64 now = m_clock.nowMs();
        if (m_written && key == m_key && now - m_lastWriteMs < kIntervalMs) {
            ++m_pending;
            return false;
        }
        m_heldBack = key == m_key ? m_pending : 0;
        m_pending = 0;
        m_key = key;
        m_written = true;
        m_lastWriteMs = now;
        return true;
    }
    quint32 heldBack() const { return m_heldBack; }

private:
    const Clock& m_clock;
    bool m_written = false;
    quint64 m_key = 0;
    qint64 m_lastWriteMs = 0;
    quint32 m_pending = 0;
    quint32 m_heldBack = 0;
};
