#pragma once

// The pacing of live pages: samples, redraws and read-outs each fall due at their own
// period, whatever the rate of the data.

// True once more than the period has passed since the mark. The mark then moves on by one
// period rather than to t: records that arrive just after each period would otherwise
// stretch it to two record intervals (a 50 Hz redraw fed at 100 Hz would run at 33 Hz).
// After a pause the mark restarts at t. Times are in milliseconds, so a record exactly one
// whole period after its mark is never tipped either way by rounding.
inline bool refreshDue(double t, double& mark, double period) {
    if (t - mark <= period)
        return false;
    mark = t - mark > 2 * period ? t : mark + period;
    return true;
}
