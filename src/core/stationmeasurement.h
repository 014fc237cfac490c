#pragma once

// One measured value of a unit's run, with the band it had to lie in and the reason code a
// value outside it gives the run.

#include "stationrecipe.h"

#include <QString>
#include <cmath>

struct StationMeasurement {
    QString name; // "accNorm", "gyroBiasX", ...
    double value = 0;
    StationLimit limit;
    QString unit;
    QString reason; // "ACC_NORM", ...: the failure reason when the value is outside its limit

    // A value that is not a number (a NaN or infinite sample in the stream) holds no limit.
    bool passed() const { return std::isfinite(value) && limit.holds(value); }
};
