#pragma once

// What the simulated module measures: a slow rotation with gravity on z and a temperature
// near 25 °C, sampled at a fixed rate. Sample n lies n / rate seconds after start, so the
// values depend only on the sample number and never jump when output is late.

#include "core/payloadrecords.h"
#include "simoptions.h"

namespace motion {

// Device time stamp of sample n in microseconds (wraps at 2^32).
quint32 timeStampUs(quint64 sample, int rateHz);

// Attitude in degrees, rates in deg/s, acceleration in g, temperature in °C.
AhrsData ahrs(quint64 sample, int rateHz);

// The module at rest with the static mode's noise and temperature, on the bench plate (--mount) or
// on its faces in turn (--positions); the sensor's biases are not in it. The noise is a
// pseudo-random function of the sample number and axis, so runs repeat exactly.
AhrsData atRest(quint64 sample, int rateHz, const SimOptions& options);

// Roll and pitch (deg) of the module lying with this face up ("+Z", "-Z", "+X", "-X", "+Y", "-Y");
// false for anything else.
bool faceAttitude(const QString& face, double* roll, double* pitch);

// 33 units mounted side by side, each with its own small bias and temperature.
AhrsArrayData array(quint64 sample, int rateHz);

// A walker going round a 10 m square, two steps a second, with the zero-velocity flag set
// while the foot stands.
PeopleNavPayload pedestrian(quint64 sample, int rateHz);

} // namespace motion
