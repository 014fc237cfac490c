#pragma once

// The self-test of a module at rest: its live measurement records over a few seconds,
// reduced to the figures a station checks (acceleration norm, gyro bias and noise per axis,
// accelerometer noise, frames lost by the sample index, temperature).

#include "payloadrecords.h"
#include "runningmoments.h"
#include "stationmeasurement.h"

#include <QVector>
#include <array>

class SelfTestAnalysis {
public:
    // indexModulus: where the sample index wraps (2^32 for the device time stamp, 65536 for
    // the CAN sample counter).
    explicit SelfTestAnalysis(quint64 indexModulus = quint64(1) << 32);

    void add(const AhrsData& sample, quint32 index);
    int count() const { return m_count; }
    // Frames missing between the first and the last sample: every gap of the index counted in
    // steps of the usual (median) distance between neighbours.
    qint64 framesLost() const;

    // The measurements with the recipe's limits; those without a limit are left out.
    QVector<StationMeasurement> measurements(const StationRecipe& recipe) const;

private:
    quint64 m_modulus;
    int m_count = 0;
    bool m_haveIndex = false;
    quint32 m_lastIndex = 0;
    QVector<quint64> m_steps;
    RunningMoments m_accNorm;
    RunningMoments m_temperature;
    std::array<RunningMoments, 3> m_gyro;
    std::array<RunningMoments, 3> m_acc;
};
