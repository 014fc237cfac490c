#pragma once

// A live page's time axis: milliseconds since its stream began, read from a Clock at each
// record. The stream begins anew (curves and refresh marks start over) at its first record,
// when the clock switches between a link and a replay, and when its time goes back (a replay
// sought backwards); a replay's time counts from the recording's start, so the axis reads the
// recording's own time.

#include "clock.h"

class StreamTimeline {
public:
    struct Reading {
        double elapsedMs = 0;
        bool restarted = false; // drop the curves; the marks restart at elapsedMs
    };

    explicit StreamTimeline(const Clock& clock) : m_clock(clock) {}

    Reading take();

private:
    const Clock& m_clock;
    bool m_started = false;
    bool m_fromOrigin = false; // the clock gave the origin (a replay)
    qint64 m_startMs = 0;
    qint64 m_lastMs = 0;
};
