#pragma once

// A module's measurement records cut into windows of kWindowSamples, each told at rest or moved:
// an acceleration far from its window's mean, a window whose mean acceleration left the last
// still one's, a rate whose median and mean part (a turn within the window), or a window turning
// steadily faster than any gyro bias. Each window carries its channels' moments, for the
// calibrations to average the windows at rest.

#include "payloadrecords.h"
#include "runningmoments.h"

#include <QVector>
#include <array>
#include <optional>

class RestDetector {
public:
    static constexpr int kWindowSamples = 50;
    static constexpr double kStandardGravity = 9.80665; // m/s² in one g
    static constexpr double kAccMotionMs2 = 0.2;
    static constexpr double kGyroMedianMeanLimit = 0.6; // deg/s
    // deg/s: no gyro's bias comes near it; a window whose mean rate does is a module being turned.
    static constexpr double kTurningRate = 5.0;

    struct Window {
        bool still = false;
        std::array<RunningMoments, 3> acc;  // g
        std::array<RunningMoments, 3> gyro; // deg/s
        RunningMoments roll, pitch;         // deg
        std::array<double, 3> accMean() const;
    };

    // The window this record completes, else nothing.
    std::optional<Window> add(const AhrsData& record);
    // Forgets the window begun and the last one: what follows is not compared with them.
    void reset();

private:
    QVector<AhrsData> m_samples;
    std::optional<std::array<double, 3>> m_lastAccMean;
};
