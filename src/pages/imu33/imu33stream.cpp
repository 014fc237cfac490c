/*
 * Turns each array record into the chosen unit's reading, its acceleration norm and, through a
 * sampling gate, points in the plot series. The same call reports whether the view should redraw
 * curves or numbers. Time comes from a StreamTimeline over the clock, and a restart clears every
 * series and resets all three marks. The view's selections decide which series take points, and
 * the two rate setters decide the curve and number intervals.
 */
#include "imu33stream.h"

#include "core/refreshmark.h"

#include <cmath>

namespace {
constexpr double kSampleIntervalMs = 10; // at most 100 samples a second enter the series
} // namespace

Imu33Stream::Imu33Stream(const Clock& clock) : m_timeline(clock) {}

Imu33Stream::Update Imu33Stream::take(const AhrsArrayData& record) {
    Update update;
    m_unit = record.units[m_selectedUnit];
    // Example: acceleration (3, 4, 0) gives a norm of 5.
    m_accNorm = std::sqrt(m_unit.accX * m_unit.accX + m_unit.accY * m_unit.accY + m_unit.accZ * m_unit.accZ);

    const StreamTimeline::Reading reading = m_timeline.take();
    const double elapsedMs = reading.elapsedMs;
    if (reading.restarted) {
        update.started = true;
        for (Series& series : m_series)
            series = Series();
        // The marks start at the restart, so the first sample, curve and number intervals count
        // from it.
        m_lastSampleMs = m_lastCurveMs = m_lastTextMs = elapsedMs;
    }
    m_time = elapsedMs / 1000.0;

    if (refreshDue(elapsedMs, m_lastSampleMs, kSampleIntervalMs))
        addSample();
    // The interval is 1000 / rate ms: the default 50 Hz gives 20 ms.
    update.refreshCurves = refreshDue(elapsedMs, m_lastCurveMs, 1000.0 / m_curveRateHz);
    update.refreshNumbers = refreshDue(elapsedMs, m_lastTextMs, 1000.0 / m_textRateHz);
    return update;
}

void Imu33Stream::setSelectedUnit(int unit) {
    m_selectedUnit = qBound(0, unit, AhrsArrayData::kUnits - 1);
}

// ---- series ----

int Imu33Stream::plotOfSeries(int series) {
    if (series <= 2 || series == kAccNormSeries)
        return AccelPlot;
    if (series <= 5)
        return GyroPlot;
    return series == kTemperatureSeries ? TemperaturePlot : -1;
}

int Imu33Stream::graphOfSeries(int series) {
    if (series <= 5)
        return series % 3;
    if (series == kAccNormSeries)
        return 3;
    return series == kTemperatureSeries ? 0 : -1;
}

bool Imu33Stream::seriesShown(int series) const {
    const int plot = plotOfSeries(series);
    if (plot < 0)
        return false;
    const int selection = m_selections[plot];
    // Example: series 4 is graph 1 of the gyro plot, shown when that selection is 0 or 2. The norm
    // is graph 3 of the accel plot, shown at 0 or 4.
    return selection == 0 || selection == graphOfSeries(series) + 1;
}

void Imu33Stream::addSample() {
    double values[kSeriesCount] = {};
    const float unitValues[] = {m_unit.accX,  m_unit.accY,  m_unit.accZ,
                                m_unit.gyroX, m_unit.gyroY, m_unit.gyroZ};
    for (int s = 0; s < 6; ++s)
        values[s] = unitValues[s];
    values[kAccNormSeries] = m_accNorm;
    values[kTemperatureSeries] = m_unit.temperature;

    // Trimming before appending keeps each series at 500 points at most.
    for (Series& series : m_series) {
        if (series.time.size() == kSeriesCapacity) {
            series.time.removeFirst();
            series.value.removeFirst();
        }
    }
    for (int s = 0; s < kSeriesCount; ++s) {
        if (!seriesShown(s))
            continue;
        m_series[s].time.append(m_time);
        m_series[s].value.append(values[s]);
    }
}

// ---- refresh rates ----

void Imu33Stream::setCurveRateSetting(int value) {
    // Slider positions 0 and 1 both give 1 Hz, a curve refresh each 1000 ms; 10 gives 5 Hz.
    m_curveRateHz = float(qMax(value, 2)) * 0.5f;
}

void Imu33Stream::setTextRateSetting(int value) {
    // Position 0 gives 0.1 Hz, a number refresh every 10 s; 50 gives 5 Hz.
    m_textRateHz = float(qMax(value, 1)) / 10.0f;
}
