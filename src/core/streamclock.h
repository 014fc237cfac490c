#pragma once

// The time of the stream the live pages show: the machine's monotonic clock while a link feeds
// them, the recording's own time while a replay plays it. Curves are then drawn on the time
// the samples were taken: a replay at 4x reads the recording's seconds on its axis, and a
// paused replay stands still instead of drawing flat lines.

#include "clock.h"

#include <atomic>

class StreamClock : public Clock {
public:
    static StreamClock& instance();

    qint64 nowMs() const override;
    // 0 while a replay plays: its time counts from the recording's start.
    std::optional<qint64> originMs() const override;

    // The replay's position in the recording, from its first time stamp.
    void followReplay(qint64 positionUs);
    // Back to the machine's clock: the replay ended.
    void followLink();

private:
    std::atomic<bool> m_replay{false};
    std::atomic<qint64> m_replayUs{0};
};
