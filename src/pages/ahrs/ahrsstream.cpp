/*
 * Turns each AHRS record into curve points, norms, a lost-packet count and a time-sync string, and
 * reports through Update which views are due. take() is the only entry per record: it asks the
 * StreamTimeline for elapsed time, clears the curves on a restart, then runs the lost-packet
 * check, the 10 ms append gate and the two refresh marks in that order. The selections decide
 * which curves get points.
 */
#include "ahrsstream.h"

#include "core/refreshmark.h"

#include <QDateTime>
#include <cmath>

namespace {
constexpr double kAppendIntervalMs = 10; // at most 100 points a second enter the curves
constexpr quint32 kLossToleranceUs = 200;
constexpr quint32 kTimeSyncStepUs = 1000;
constexpr qint64 kUtc8Seconds = 28800;
const char* const kNoValue = "N/A";

float norm(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}
} // namespace

AhrsStream::AhrsStream(const Clock& clock) : m_timeline(clock), m_timeSyncValue(kNoValue) {}

AhrsStream::Update AhrsStream::take(const AhrsData& record) {
    Update update;
    // Each record gets its elapsed milliseconds here; on a restart all three marks start at that
    // same time, so nothing falls due on the first record.
    const StreamTimeline::Reading reading = m_timeline.take();
    const double elapsedMs = reading.elapsedMs;
    if (reading.restarted) {
        update.started = true;
        clearCurves();
        m_lastAppendMs = m_lastPlotRefreshMs = m_lastReadoutRefreshMs = elapsedMs;
    }
    m_record = record;
    // Runs on every record, not only on refreshes, so the gap between consecutive device stamps is
    // what gets checked.
    update.lostPacketsChanged = checkLostPacket(record.time_us);
    m_time = elapsedMs / 1000.0;
    m_accNorm = norm(record.accX, record.accY, record.accZ);
    m_gyroNorm = norm(record.gyroX, record.gyroY, record.gyroZ);

    if (refreshDue(elapsedMs, m_lastAppendMs, kAppendIntervalMs))
        appendPoints();
    update.refreshPlots = refreshDue(elapsedMs, m_lastPlotRefreshMs, 1000.0 / m_plotRateHz);
    update.refreshReadouts = refreshDue(elapsedMs, m_lastReadoutRefreshMs, 1000.0 / m_readoutRateHz);
    if (update.refreshReadouts && m_timeSyncDetect)
        checkTimeSync();
    return update;
}

bool AhrsStream::checkLostPacket(quint32 timeStamp) {
    bool counted = false;
    // A zero last stamp means no earlier record, so the first record never counts.
    if (m_lossDetect && m_lastTimeStamp != 0) {
        const quint32 difference = timeStamp - m_lastTimeStamp; // the device clock wraps
        const quint32 expected = m_frameIntervalMs * 1000;
        // Counts one per bad gap, too short or too long. With a 10 ms frame, expected is 10000 µs:
        // a gap of 10150 passes, 10300 or 9700 counts one, and so does 30000, however many frames
        // it spans.
        if (difference + kLossToleranceUs < expected || difference > expected + kLossToleranceUs) {
            ++m_lostPackets;
            counted = true;
        }
    }
    m_lastTimeStamp = timeStamp;
    return counted;
}

void AhrsStream::setLossDetection(bool on) {
    m_lossDetect = on;
    if (on)
        m_lostPackets = 0;
}

void AhrsStream::checkTimeSync() {
    if (m_record.time_us - m_lastSyncStamp <= kTimeSyncStepUs) {
        const QDateTime stamp =
            QDateTime::fromSecsSinceEpoch(qint64(m_record.time_us / 1000) + kUtc8Seconds, Qt::UTC);
        m_timeSyncValue = stamp.toString("yyyy-MM-dd hh:mm:ss.zzz") + " (UTC+8)";
    } else {
        m_timeSyncValue = kNoValue;
    }
    m_lastSyncStamp = m_record.time_us;
}

// ---- curves ----

AhrsStream::Plot AhrsStream::plotOfCurve(int curve) {
    // Curve 7 gives Plot(7 / 3), the attitude plot, and graph 7 % 3, pitch. Curve 9 has no triple
    // of its own and becomes graph 3 there.
    return curve < 9 ? Plot(curve / 3) : AttitudePlot;
}

int AhrsStream::graphOfCurve(int curve) {
    return curve < 9 ? curve % 3 : 3;
}

void AhrsStream::setSelection(Plot plot, int index) {
    m_selections[plot] = index;
}

bool AhrsStream::curveShown(int curve) const {
    const int selection = m_selections[plotOfCurve(curve)];
    // Selection 2 on the angular-rate plot shows only graph 1, which is curve 4.
    return selection == 0 || selection == graphOfCurve(curve) + 1;
}

void AhrsStream::appendPoints() {
    const double values[kCurveCount] = {m_record.accX,  m_record.accY,       m_record.accZ, m_record.gyroX,
                                        m_record.gyroY, m_record.gyroZ,      m_record.roll, m_record.pitch,
                                        m_record.yaw,   m_record.Temperature};
    // Trimming comes before appending, so a curve never exceeds kCurveCapacity. A hidden curve
    // neither grows nor loses points, so it keeps its old data.
    for (Curve& curve : m_curves) {
        if (curve.time.size() == kCurveCapacity) {
            curve.time.removeFirst();
            curve.value.removeFirst();
        }
    }
    for (int c = 0; c < kCurveCount; ++c) {
        if (!curveShown(c))
            continue;
        m_curves[c].time.append(m_time);
        m_curves[c].value.append(values[c]);
    }
}

void AhrsStream::clearCurves() {
    for (Curve& curve : m_curves)
        curve = Curve();
}

// ---- refresh rates ----

void AhrsStream::setPlotRateSetting(int value) {
    // Slider 1 and slider 2 both give 1 Hz, and 100 gives 50 Hz. The floor keeps the rate above
    // zero, so 1000 / rate in take() stays finite.
    m_plotRateHz = float(qMax(value, 2)) * 0.5f;
}

void AhrsStream::setReadoutRateSetting(int value) {
    // Slider 0 gives 0.1 Hz and 50 gives 5 Hz.
    m_readoutRateHz = float(qMax(value, 1)) / 10.0f;
}
