#pragma once

// Milliseconds of a monotonic clock, behind an interface so that logic which paces itself by
// time (sample gates, refresh marks, hold times) can be stepped by a test instead of waited on.
// Only differences between two readings mean anything.

#include <QtGlobal>
#include <optional>

class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
    // The reading a stream's time counts from when the clock knows it (a recording's start);
    // otherwise the stream counts from its first record.
    virtual std::optional<qint64> originMs() const { return std::nullopt; }

    // The machine's monotonic clock: a wall-clock adjustment never stretches or freezes a mark.
    static const Clock& system();
};
