#pragma once

// A clock that moves only when the test moves it.

#include "core/clock.h"

class TestClock : public Clock {
public:
    qint64 nowMs() const override { return m_nowMs; }
    void advanceMs(qint64 ms) { m_nowMs += ms; }

private:
    qint64 m_nowMs = 1000;
};
