#pragma once

// One measured value of a unit's run, with the band it had to lie in and the reason code a
// value outside it gives the run.

#include "stationrecipe.h"

#include <QString>

struct StationMeasurement {
    QString name; // "accNorm", "gyroBiasX", ...
    double value = 0;
    StationLimit limit;
    QString unit;
    QString reason; // "ACC_NORM", ...: the failure reason when the value is outside its limit

    bool passed() const { return limit.holds(value); }
};
