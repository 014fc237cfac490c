/*
 * Runs one bench calibration as a state machine fed one record at a time. add stamps each record
 * with the clock's time and hands it to the RestDetector. Each finished window goes to the
 * averaging path (Gyro, Level, Rest) or to the face path (Accel). Both paths grow a still stretch
 * of merged RunningMoments from the first still window, and end it on motion or on a wrong face;
 * the averaging path also keeps per-window means to test convergence. The finish steps turn the
 * sums into Result channels, check limits and set Done or Failed, after which add ignores records.
 */
#include "benchcalibration.h"

#include "calibrationentries.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace {

struct ChannelName {
    const char* name;
    int entry;
    const char* unit;
};

// The channels a kind averages or fits, in the order of its window moments.
QVector<ChannelName> channelNames(BenchCalibration::Kind kind) {
    using CalibrationEntry::kAccelBiasX;
    using CalibrationEntry::kGyroBiasX;
    switch (kind) {
    case BenchCalibration::Kind::Gyro:
        return {{"gyroX", kGyroBiasX, "deg/s"},
                {"gyroY", kGyroBiasX + 1, "deg/s"},
                {"gyroZ", kGyroBiasX + 2, "deg/s"}};
    case BenchCalibration::Kind::Level:
        return {{"roll", CalibrationEntry::kMountRoll, "deg"},
                {"pitch", CalibrationEntry::kMountPitch, "deg"}};
    case BenchCalibration::Kind::Accel:
        return {{"accBiasX", kAccelBiasX, "g"},
                {"accBiasY", kAccelBiasX + 1, "g"},
                {"accBiasZ", kAccelBiasX + 2, "g"}};
    case BenchCalibration::Kind::Rest:
        break;
    }
    return {{"accX", -1, "g"}, {"accY", -1, "g"}, {"accZ", -1, "g"}};
}

BenchCalibration::Channel channelFrom(const ChannelName& name, const RunningMoments& m) {
    return {name.name, name.entry, name.unit, m.mean(), m.interval95(), m.deviation(), m.count()};
}

// Relies on each plus face being followed by its minus face in the enum; for example, axis 0
// negative gives PlusX + 1 = MinusX.
BenchCalibration::Face faceUp(int axis, bool positive) {
    static const BenchCalibration::Face plus[3] = {BenchCalibration::PlusX, BenchCalibration::PlusY,
                                                   BenchCalibration::PlusZ};
    return BenchCalibration::Face(plus[axis] + (positive ? 0 : 1));
}

BenchCalibration::Face opposite(BenchCalibration::Face face) {
    // Plus faces have even values and minus faces odd ones, so PlusY (4) pairs with MinusY (5).
    return BenchCalibration::Face(face % 2 == 0 ? face + 1 : face - 1);
}

} // namespace

BenchCalibration::BenchCalibration(Kind kind, qint64 stillMs, const Clock& clock)
    : m_kind(kind), m_stillMs(stillMs), m_clock(clock) {
    m_result.kind = kind;
}

QString BenchCalibration::faceName(Face face) {
    static const char* names[FaceCount] = {"+Z", "-Z", "+X", "-X", "+Y", "-Y"};
    return QString::fromLatin1(names[face]);
}

QString BenchCalibration::kindName(Kind kind) {
    switch (kind) {
    case Kind::Gyro:
        return QStringLiteral("gyro");
    case Kind::Accel:
        return QStringLiteral("accel");
    case Kind::Level:
        return QStringLiteral("level");
    case Kind::Rest:
        break;
    }
    return QStringLiteral("rest");
}

std::optional<BenchCalibration::Face> BenchCalibration::faceOf(const std::array<double, 3>& acc) {
    // Example: acc (0.05, -0.98, 0.1). Y is largest at 0.98, which lies inside 0.7..1.3; the
    // others are below 0.3; and Y is negative, so the result is MinusY.
    int up = 0;
    for (int axis = 1; axis < 3; ++axis) {
        if (std::abs(acc[size_t(axis)]) > std::abs(acc[size_t(up)]))
            up = axis;
    }
    const double reading = std::abs(acc[size_t(up)]);
    if (reading < kFaceLowG || reading > kFaceHighG)
        return std::nullopt;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis != up && std::abs(acc[size_t(axis)]) >= kOffAxisG)
            return std::nullopt;
    }
    return faceUp(up, acc[size_t(up)] > 0);
}

void BenchCalibration::setSay(std::function<void(const QString&)> say) {
    m_say = std::move(say);
}

void BenchCalibration::say(const QString& text) {
    if (m_say)
        m_say(text);
}

void BenchCalibration::fail(const QString& text) {
    m_state = State::Failed;
    m_failure = text;
}

std::optional<BenchCalibration::Face> BenchCalibration::nextFace() const {
    if (m_kind != Kind::Accel || m_faceIndex >= FaceCount)
        return std::nullopt;
    return Face(m_faceIndex);
}

int BenchCalibration::percent() const {
    if (m_state == State::Done)
        return 100;
    const qint64 now = m_clock.nowMs();
    // stretch is the share of the still time already spent lying still, and 0 while moving.
    // Example for Accel with 1300 ms: two faces done and 650 ms still gives (2 + 0.5) * 100 / 6 =
    // 41.
    const double stretch = m_stillSinceMs < 0 || m_stillMs <= 0
                               ? 0.0
                               : std::min(1.0, double(now - m_stillSinceMs) / double(m_stillMs));
    if (m_kind == Kind::Accel)
        return int((m_faceIndex + stretch) * 100 / FaceCount);
    // Non-Accel runs stop at 99 until finishAverage sets Done, because convergence may still be
    // pending after the still time.
    return std::min(99, int(stretch * 100));
}

void BenchCalibration::add(const AhrsData& record) {
    if (m_state != State::Running)
        return;
    const qint64 now = m_clock.nowMs();
    // The first record starts the clocks and sends the first prompt, so the timeouts count from
    // when data arrives, not from construction.
    if (m_startMs < 0) {
        m_startMs = now;
        if (m_kind == Kind::Accel)
            askFace();
        else
            say(QCoreApplication::translate("BenchCalibration", "请保持静止…"));
    }
    // Accel times out per face, counted from the last askFace. The other kinds give up once the
    // still time plus kGiveUpMs has passed since the first record.
    if (m_kind == Kind::Accel && now - m_faceAskedMs > kFaceTimeoutMs) {
        fail(QCoreApplication::translate("BenchCalibration", "等待 %1 朝上超时")
                 .arg(faceName(Face(m_faceIndex))));
        return;
    }
    if (m_kind != Kind::Accel && now - m_startMs > m_stillMs + kGiveUpMs) {
        fail(QCoreApplication::translate("BenchCalibration", "%1 s 内读数未能稳定，标定已取消")
                 .arg((m_stillMs + kGiveUpMs) / 1000));
        return;
    }
    // Remembers when the window now filling began, so a still stretch counts from its first record
    // rather than its end.
    if (m_windowStartMs < 0)
        m_windowStartMs = now;
    if (const std::optional<RestDetector::Window> window = m_detector.add(record)) {
        m_lastStill = window->still;
        if (m_kind == Kind::Accel)
            onFaceWindow(*window);
        else
            onStillAverageWindow(*window);
        m_windowStartMs = -1;
    }
}

QVector<RunningMoments> BenchCalibration::windowMoments(const RestDetector::Window& w) const {
    switch (m_kind) {
    case Kind::Gyro:
        return {w.gyro[0], w.gyro[1], w.gyro[2]};
    case Kind::Level:
        return {w.roll, w.pitch};
    case Kind::Accel:
    case Kind::Rest:
        break;
    }
    return {w.acc[0], w.acc[1], w.acc[2]};
}

void BenchCalibration::addToStretch(const QVector<RunningMoments>& moments) {
    if (m_stillSinceMs < 0) {
        // The still time counts from the window's first record.
        m_stillSinceMs = m_windowStartMs;
        m_sum = moments;
        return;
    }
    for (int i = 0; i < moments.size(); ++i)
        m_sum[i].merge(moments[i]);
}

void BenchCalibration::endStretch() {
    m_stillSinceMs = -1;
    m_sum.clear();
}

void BenchCalibration::restart(const QString& why) {
    endStretch();
    m_windowMeans.clear();
    say(why);
}

void BenchCalibration::onStillAverageWindow(const RestDetector::Window& window) {
    if (!window.still) {
        // Each moving window adds one, and still windows never reset the count, so the 21st moving
        // window of a run fails it.
        if (++m_motionRestarts > kMaxMotionRestarts) {
            fail(QCoreApplication::translate("BenchCalibration", "模块一直在动，标定已取消"));
            return;
        }
        restart(QCoreApplication::translate("BenchCalibration", "检测到运动，请保持静止…（%1/%2）")
                    .arg(m_motionRestarts)
                    .arg(kMaxMotionRestarts));
        return;
    }
    const QVector<RunningMoments> moments = windowMoments(window);
    const qint64 now = m_clock.nowMs();
    addToStretch(moments);
    QVector<double> means;
    for (const RunningMoments& m : moments)
        means << m.mean();
    m_windowMeans << means;
    const double limit = m_kind == Kind::Gyro    ? kGyroConvergence
                         : m_kind == Kind::Level ? kLevelConvergence
                                                 : kAccConvergence;
    // Both the still time and convergence must hold. A window that fails convergence keeps the
    // stretch growing, and the next window tries again.
    if (now - m_stillSinceMs >= m_stillMs && converged(limit))
        finishAverage();
}

bool BenchCalibration::converged(double limit) const {
    // With kConvergenceWindows at 5, this needs at least two window means and then compares up to
    // the last five. Example: gyro X means of 0.31, 0.35 and 0.28 span 0.07, which is within 0.1,
    // so that channel passes.
    if (m_windowMeans.size() < std::min(kConvergenceWindows, 2))
        return false;
    const int first = std::max(0, int(m_windowMeans.size()) - kConvergenceWindows);
    for (int channel = 0; channel < m_windowMeans.first().size(); ++channel) {
        double low = m_windowMeans[first][channel], high = low;
        for (int i = first; i < m_windowMeans.size(); ++i) {
            low = std::min(low, m_windowMeans[i][channel]);
            high = std::max(high, m_windowMeans[i][channel]);
        }
        if (high - low > limit)
            return false;
    }
    return true;
}

void BenchCalibration::finishAverage() {
    const QVector<ChannelName> names = channelNames(m_kind);
    for (int i = 0; i < names.size(); ++i)
        m_result.channels << channelFrom(names[i], m_sum[i]);
    // Level fails only after the channels are filled, so result() still holds the offending
    // values.
    if (m_kind == Kind::Level) {
        for (const Channel& c : m_result.channels) {
            if (std::abs(c.value) > kMaxLevel) {
                fail(QCoreApplication::translate("BenchCalibration", "倾斜 %1° 超过 %2°，请先将台面调平")
                         .arg(c.value, 0, 'f', 2)
                         .arg(kMaxLevel));
                return;
            }
        }
    }
    // Rest records which face the mean acceleration points up, for verify to use. It stays empty
    // when faceOf finds no face.
    if (m_kind == Kind::Rest)
        m_result.restFace =
            faceOf({m_result.channels[0].value, m_result.channels[1].value, m_result.channels[2].value});
    m_state = State::Done;
}

void BenchCalibration::askFace() {
    // Restarts the face timeout and drops any stretch, so readings taken before the prompt never
    // count toward the new face.
    m_faceAskedMs = m_clock.nowMs();
    endStretch();
    say(QCoreApplication::translate("BenchCalibration", "请将 %1 朝上…").arg(faceName(Face(m_faceIndex))));
}

void BenchCalibration::onFaceWindow(const RestDetector::Window& window) {
    const Face asked = Face(m_faceIndex);
    // A moving window, or a still one lying on no recognisable face, gives no face.
    const std::optional<Face> face = window.still ? faceOf(window.accMean()) : std::nullopt;
    // Messages go out only when the seen face changes, so a user holding a wrong face is told once
    // rather than on every window.
    if (face && face != m_seenFace) {
        if (*face == opposite(asked))
            say(QCoreApplication::translate("BenchCalibration", "方向反了：现在 %1 朝上，请将 %2 朝上…")
                    .arg(faceName(*face), faceName(asked)));
        else if (m_faceDone[*face])
            say(QCoreApplication::translate("BenchCalibration", "%1 面已完成，请将 %2 朝上…")
                    .arg(faceName(*face), faceName(asked)));
        else if (*face != asked)
            say(QCoreApplication::translate("BenchCalibration", "现在 %1 朝上，请将 %2 朝上…")
                    .arg(faceName(*face), faceName(asked)));
    }
    m_seenFace = face;
    // Any face but the asked one, including none, ends the stretch, so the still time must run
    // unbroken on the asked face.
    if (face != asked) {
        endStretch();
        return;
    }
    const qint64 now = m_clock.nowMs();
    const QVector<RunningMoments> moments = windowMoments(window);
    addToStretch(moments);
    if (now - m_stillSinceMs < m_stillMs)
        return;
    // Per face and axis, keeps both the moments (for the interval and deviation) and the means
    // (for the residual and verify).
    for (int axis = 0; axis < 3; ++axis) {
        m_faceMoments[asked][size_t(axis)] = m_sum[axis];
        m_result.faceMeans[asked][size_t(axis)] = m_sum[axis].mean();
    }
    m_faceDone[asked] = true;
    say(QCoreApplication::translate("BenchCalibration", "%1 面已完成").arg(faceName(asked)));
    if (++m_faceIndex < FaceCount)
        askFace();
    else
        finishFaces();
}

void BenchCalibration::finishFaces() {
    const QVector<ChannelName> names = channelNames(Kind::Accel);
    // Each axis reads about s + b facing up and -s + b facing down, so half the sum is the bias b
    // and half the difference is the scale s. Example: readings of 1.02 and -0.98 give a bias of
    // 0.02 g and a scale of 1.00.
    std::array<double, 3> bias{};
    for (int axis = 0; axis < 3; ++axis) {
        const RunningMoments& up = m_faceMoments[faceUp(axis, true)][size_t(axis)];
        const RunningMoments& down = m_faceMoments[faceUp(axis, false)][size_t(axis)];
        bias[size_t(axis)] = (up.mean() + down.mean()) / 2;
        m_result.scale[size_t(axis)] = (up.mean() - down.mean()) / 2;
        const ChannelName& name = names[axis];
        // Treats the two faces as independent halves: the interval is half the root sum of squares
        // of both intervals, and the deviation is the RMS of both deviations.
        m_result.channels << Channel{
            name.name,
            name.entry,
            name.unit,
            bias[size_t(axis)],
            std::hypot(up.interval95(), down.interval95()) / 2,
            std::sqrt((up.deviation() * up.deviation() + down.deviation() * down.deviation()) / 2),
            up.count() + down.count()};
    }
    // Corrects each face's three means with the fitted bias and scale, and keeps the worst
    // distance of their norm from 1 g.
    for (int face = 0; face < FaceCount; ++face) {
        double norm2 = 0;
        for (size_t axis = 0; axis < 3; ++axis) {
            const double corrected =
                (m_result.faceMeans[size_t(face)][axis] - bias[axis]) / m_result.scale[axis];
            norm2 += corrected * corrected;
        }
        m_result.residual = std::max(m_result.residual, std::abs(std::sqrt(norm2) - 1));
    }
    for (size_t axis = 0; axis < 3; ++axis) {
        if (std::abs(bias[axis]) > kMaxAccBias) {
            fail(QCoreApplication::translate("BenchCalibration", "%1 轴零偏 %2 g 超出 ±%3 g")
                     .arg(QChar('X' + int(axis)))
                     .arg(bias[axis], 0, 'f', 4)
                     .arg(kMaxAccBias));
            return;
        }
        if (m_result.scale[axis] < kMinScale || m_result.scale[axis] > kMaxScale) {
            fail(QCoreApplication::translate("BenchCalibration", "%1 轴标度因数 %2 超出 %3–%4")
                     .arg(QChar('X' + int(axis)))
                     .arg(m_result.scale[axis], 0, 'f', 4)
                     .arg(kMinScale)
                     .arg(kMaxScale));
            return;
        }
    }
    m_state = State::Done;
}

BenchCalibration::Verification
BenchCalibration::verify(const Result& before, const QMap<int, double>& written, const Result& after) {
    Verification v;
    const bool accel = before.kind == Kind::Accel;
    // An Accel calibration is checked with a Rest run, which must have found a face so that the
    // reference reading can be taken from that face's means.
    if (accel && !after.restFace) {
        v.error = QCoreApplication::translate("BenchCalibration", "验证时模块未平放在任何一面上");
        return v;
    }
    const double floor = before.kind == Kind::Gyro    ? kGyroFloor
                         : before.kind == Kind::Level ? kLevelFloor
                                                      : kAccFloor;
    v.passed = true;
    // Rows pair channels by index up to the shorter list, so for Accel each accBias channel is
    // compared with the Rest acceleration of the same axis.
    for (int i = 0; i < before.channels.size() && i < after.channels.size(); ++i) {
        const Channel& b = before.channels[i];
        const Channel& a = after.channels[i];
        // The accelerometer is checked on the face it lies on now, against that face's reading.
        const double was = accel ? before.faceMeans[*after.restFace][size_t(i)] : b.value;
        VerifyRow row;
        row.name = a.name;
        // The expected value is the calibration's own reading minus the change written to that
        // entry; an entry not in the map counts as 0 through QMap::value.
        row.expected = was - written.value(b.entry);
        row.measured = a.value;
        // Three standard errors of the new mean, never below the kind's floor. Example: a
        // deviation of 0.05 deg/s over 100 samples gives 0.015, which is raised to the gyro floor
        // of 0.02.
        const double spread = a.count > 0 ? 3 * a.deviation / std::sqrt(double(a.count)) : 0.0;
        row.tolerance = std::max(spread, floor);
        row.passed = std::abs(row.measured - row.expected) <= row.tolerance;
        v.passed = v.passed && row.passed;
        v.rows << row;
    }
    return v;
}
