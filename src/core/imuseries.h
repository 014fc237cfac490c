#pragma once

// The inertial samples of a recording: device time stamps and the six sensor axes in the
// record's units (angular rate in °/s, acceleration in g). Floats, as recorded: three hours at
// 400 Hz stay near 100 MiB.

#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

class ImuSeries {
public:
    enum Axis { GyroX, GyroY, GyroZ, AccX, AccY, AccZ, AxisCount };
    // "gyro_x" ... "acc_z"
    static const char* axisName(int axis);
    static bool isGyro(int axis) { return axis < AccX; }

    void append(quint32 timeUs, const std::array<float, AxisCount>& values);
    void reserve(size_t count);
    size_t size() const { return m_timeUs.size(); }
    const std::vector<float>& axis(int axis) const { return m_axes[size_t(axis)]; }
    const std::vector<quint32>& timeUs() const { return m_timeUs; }

    // The measurement frames (ids 2, 3 and 0x0109) of a recorded stream file, in file order.
    // False with a reason when the file cannot be read or holds none.
    static bool readRecording(const QString& path, ImuSeries* series, QString* error);

    // The median step between time stamps in seconds (0 when there is none). Steps are taken
    // modulo 2^32 µs, so a recording that crosses the counter's wrap keeps its time base.
    double samplePeriod() const;
    // Steps longer than 1.5 sample periods: samples were lost there.
    quint64 gapCount() const;
    // The sum of the steps, wrap-safe, in seconds.
    double durationSeconds() const;

private:
    std::vector<quint32> m_timeUs;
    std::array<std::vector<float>, AxisCount> m_axes;
};
