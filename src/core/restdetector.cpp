/*
 * Groups AHRS records into consecutive, non-overlapping windows of kWindowSamples and judges each
 * one still or moving. add buffers records; the record that fills the buffer builds the window's
 * moments, applies the acceleration-spread, gyro median-versus-mean, turning-rate and
 * drift-from-last-still-window tests, then empties the buffer. Only a still window's mean
 * acceleration is kept for the next comparison; reset drops it together with the partial buffer.
 */
#include "restdetector.h"

#include <algorithm>
#include <cmath>

namespace {

// Records carry acceleration in g, so the limit is converted: 0.2 / 9.80665 ≈ 0.0204 g.
constexpr double kAccMotionG = RestDetector::kAccMotionMs2 / RestDetector::kStandardGravity;

// Taken by value because nth_element reorders it. For an even count such as 50, middle is 25, and
// the element at 25 is averaged with the largest of the 25 below it, which are the two central
// values.
double median(QVector<double> values) {
    const int middle = int(values.size()) / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    return (upper + *std::max_element(values.begin(), values.begin() + middle)) / 2;
}

} // namespace

std::array<double, 3> RestDetector::Window::accMean() const {
    return {acc[0].mean(), acc[1].mean(), acc[2].mean()};
}

void RestDetector::reset() {
    m_samples.clear();
    m_lastAccMean.reset();
}

std::optional<RestDetector::Window> RestDetector::add(const AhrsData& record) {
    m_samples << record;
    if (m_samples.size() < kWindowSamples)
        return std::nullopt;

    Window w;
    std::array<QVector<double>, 3> rates;
    for (const AhrsData& s : m_samples) {
        const double acc[3] = {s.accX, s.accY, s.accZ};
        const double gyro[3] = {s.gyroX, s.gyroY, s.gyroZ};
        for (size_t axis = 0; axis < 3; ++axis) {
            w.acc[axis].add(acc[axis]);
            w.gyro[axis].add(gyro[axis]);
            rates[axis] << gyro[axis];
        }
        w.roll.add(s.roll);
        w.pitch.add(s.pitch);
    }
    const std::array<double, 3> accMean = w.accMean();
    bool still = true;
    for (const AhrsData& s : m_samples) {
        const double acc[3] = {s.accX, s.accY, s.accZ};
        for (size_t axis = 0; axis < 3; ++axis)
            still = still && std::abs(acc[axis] - accMean[axis]) <= kAccMotionG;
    }
    for (size_t axis = 0; axis < 3; ++axis) {
        still = still && std::abs(median(rates[axis]) - w.gyro[axis].mean()) <= kGyroMedianMeanLimit &&
                std::abs(w.gyro[axis].mean()) <= kTurningRate;
        if (m_lastAccMean)
            still = still && std::abs(accMean[axis] - (*m_lastAccMean)[axis]) <= kAccMotionG;
    }
    w.still = still;
    // A window after one that moved is judged by its own spread alone: the module may have come to
    // rest anywhere.
    if (still)
        m_lastAccMean = accMean;
    else
        m_lastAccMean.reset();
    m_samples.clear();
    return w;
}
