#pragma once

// The module's time stamps: microseconds in a u32 that wraps every 71.6 minutes.

#include <QtGlobal>

namespace timestamps {

// The step from one stamp to the next, modulo 2^32: the wrap is one more step.
inline quint32 step(quint32 from, quint32 to) {
    return to - from;
}

// A step of 2^31 µs (35.8 minutes) or more is a stamp that ran backwards: the module restarted
// and its stamps begin a new segment. No stream is silent that long between two records.
inline bool isRestart(quint32 step) {
    return step >= 0x80000000u;
}

} // namespace timestamps
