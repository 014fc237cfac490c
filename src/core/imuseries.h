#pragma once

// The inertial samples of a recording: device time stamps and the six sensor axes in the
// record's units (angular rate in °/s, acceleration in g). A day at 1 kHz is 86 million samples,
// more than memory should hold: samples fill blocks, and full blocks go to a temporary file, from
// which one axis at a time is read back. What the time stamps say (period, gaps, duration, module
// restarts) and whether the module lay still is gathered while the samples are appended.

#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>
#include <vector>

class QTemporaryFile;

class ImuSeries {
public:
    enum Axis { GyroX, GyroY, GyroZ, AccX, AccY, AccZ, AxisCount };
    // "gyro_x" ... "acc_z"
    static const char* axisName(int axis);
    static bool isGyro(int axis) { return axis < AccX; }

    ImuSeries();
    ~ImuSeries();
    ImuSeries(ImuSeries&&) noexcept;
    ImuSeries& operator=(ImuSeries&&) noexcept;

    void append(quint32 timeUs, const std::array<float, AxisCount>& values);
    size_t size() const { return m_count; }
    // Every sample of the axis as recorded, in order (empty when they cannot be read back).
    std::vector<float> axis(int axis) const;
    // The axis's finite samples in order: NaN and infinities are left out.
    std::vector<float> finiteAxis(int axis) const;
    // The samples finiteAxis() leaves out.
    quint64 nonFiniteCount(int axis) const { return m_axisStats[size_t(axis)].nonFinite; }
    std::vector<quint32> timeUs() const;
    // False when the samples could not be kept (the temporary file failed); storageError() says why.
    bool isIntact() const { return m_storageError.isEmpty(); }
    QString storageError() const { return m_storageError; }

    // The measurement frames (ids 2, 3 and 0x0109) of a recorded stream file, in file order.
    // False with a reason when the file cannot be read, is no recording (no intact frame in its
    // first 4 MiB, whatever its size) or holds no measurement.
    static bool readRecording(const QString& path, ImuSeries* series, QString* error);

    // The median step between time stamps in seconds (0 when there is none). Steps are taken
    // modulo 2^32 µs, so a recording that crosses the counter's wrap keeps its time base; a stamp
    // that ran backwards (the module restarted) starts a new segment and is no step in any figure.
    double samplePeriod() const;
    // Steps longer than 1.5 sample periods: samples were lost there.
    quint64 gapCount() const;
    // The sum of the steps, wrap-safe, in seconds.
    double durationSeconds() const;
    // Runs of time stamps between module restarts (1 for a recording without one).
    quint64 segmentCount() const { return m_count == 0 ? 0 : m_restarts + 1; }
    // The module lay still: every gyro axis's standard deviation below 1 °/s and every
    // accelerometer axis's below 0.05 g. A noise analysis of a moving module means little.
    bool atRest() const;

private:
    struct AxisStats {
        quint64 finite = 0;
        quint64 nonFinite = 0;
        double first = 0; // sums are taken about the first finite value, against cancellation
        double sum = 0;
        double sumSquares = 0;
    };
    static constexpr int kColumns = AxisCount + 1; // the time stamp and the six axes

    void addStep(quint32 step);
    void spillBlock();
    // The column's m_count words into out; false when the temporary file cannot be read back.
    bool readColumn(int column, void* out) const;

    size_t m_count = 0;
    std::array<std::vector<quint32>, kColumns> m_block; // the samples not yet spilled
    std::unique_ptr<QTemporaryFile> m_spill;
    quint64 m_spilledBlocks = 0;
    QString m_storageError;

    bool m_haveStamp = false;
    quint32 m_lastStamp = 0;
    std::vector<quint64> m_shortSteps; // counts of each step below 2^20 µs
    std::vector<quint32> m_longSteps;  // the rest, up to the restart limit
    quint64 m_stepCount = 0;
    quint64 m_totalStepUs = 0;
    quint64 m_restarts = 0;
    std::array<AxisStats, AxisCount> m_axisStats;
};
