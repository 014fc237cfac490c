#pragma once

// One bench calibration of a module at rest, fed its measurement records as they arrive:
// - Gyro: the rates' mean over the still windows (the gyro bias, deg/s) with its 95 % interval,
//   once the module lay still for the run's time and the last window means agree;
// - Level: the same for roll and pitch (the mounting offsets, deg), refused beyond kMaxLevel;
// - Accel: the six faces in a fixed order, each taken once it lay still on the face asked for
//   (a face already done, or the asked one's opposite, is told apart and not taken); then each
//   axis's bias (g) and scale from its two faces, with the fit's residual, refused when a bias
//   leaves its limit or a scale 0.8..1.2;
// - Rest: the accelerations' mean, to check an accelerometer calibration afterwards.
// A run that sees motion starts its still time again, and gives up after kMaxMotionRestarts.
// Time comes from a Clock, so tests step it.

#include "clock.h"
#include "payloadrecords.h"
#include "restdetector.h"
#include "runningmoments.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

class BenchCalibration {
public:
    enum class Kind { Gyro, Accel, Level, Rest };
    enum class State { Running, Done, Failed };
    // The faces in the order they are asked for; the face named points up.
    enum Face { PlusZ, MinusZ, PlusX, MinusX, PlusY, MinusY, FaceCount };

    static constexpr int kMaxMotionRestarts = 20;
    // Beyond its still time a run that does not settle gives up after this.
    static constexpr qint64 kGiveUpMs = 30000;
    static constexpr int kConvergenceWindows = 5;
    static constexpr double kGyroConvergence = 0.1;  // deg/s between the last window means
    static constexpr double kLevelConvergence = 0.5; // deg
    static constexpr double kAccConvergence = 0.002; // g
    static constexpr double kMaxLevel = 10.0;        // deg: a bench this far off wants levelling first
    static constexpr qint64 kFaceStillMs = 1300;
    // How long a run measures unless asked otherwise: gyro and level the whole run, accel each face.
    static constexpr qint64 defaultStillMs(Kind kind) {
        return kind == Kind::Accel ? kFaceStillMs : kind == Kind::Level ? 5000 : 10000;
    }
    static constexpr qint64 kFaceTimeoutMs = 90000;
    // The axis up reads within these (wider than the limits below, so that a sensor beyond them
    // is measured and refused rather than never seen on its face) and the other two below kOffAxisG.
    static constexpr double kFaceLowG = 0.7;
    static constexpr double kFaceHighG = 1.3;
    static constexpr double kOffAxisG = 0.3;
    static constexpr double kMaxAccBias = 0.15; // g
    static constexpr double kMinScale = 0.8;
    static constexpr double kMaxScale = 1.2;

    // One figure measured, with the table entry it corrects (-1 for none).
    struct Channel {
        QString name; // "gyroX", "roll", "accBiasX", "accX"
        int entry = -1;
        QString unit;
        double value = 0;
        double interval = 0;  // half the 95 % interval's width
        double deviation = 0; // of the samples
        qint64 count = 0;     // samples
    };

    struct Result {
        Kind kind = Kind::Gyro;
        // Gyro x, y, z; level roll, pitch; accel bias x, y, z; rest acceleration x, y, z.
        QVector<Channel> channels;
        std::array<double, 3> scale = {1, 1, 1}; // accel
        double residual = 0;                     // accel: the fit's worst |norm - 1| over the faces, g
        std::array<std::array<double, 3>, FaceCount> faceMeans{}; // accel: each face's readings, g
        std::optional<Face> restFace;                             // rest: the face it lay on
    };

    // The floors of a check's tolerance, which is otherwise three deviations of the mean.
    static constexpr double kGyroFloor = 0.02;  // deg/s
    static constexpr double kAccFloor = 0.002;  // g
    static constexpr double kLevelFloor = 0.05; // deg
    struct VerifyRow {
        QString name;
        double expected = 0;
        double measured = 0;
        double tolerance = 0;
        bool passed = false;
    };
    struct Verification {
        bool passed = false;
        QString error; // why it could not be checked
        QVector<VerifyRow> rows;
    };
    // Whether entries written took: the module measured again at rest (a Gyro, Level or, for an
    // Accel calibration, a Rest result) against what the changes written (entry -> change) should
    // have made of the calibration's own measurement.
    static Verification verify(const Result& before, const QMap<int, double>& written, const Result& after);

    // stillMs: how long the module must lie still (per face for Accel).
    BenchCalibration(Kind kind, qint64 stillMs, const Clock& clock = Clock::system());

    // Texts for the user ("请保持静止…", "请将 +X 朝上…", a restart for motion); called as they arise.
    void setSay(std::function<void(const QString&)> say);
    void add(const AhrsData& record);

    State state() const { return m_state; }
    QString failure() const { return m_failure; }
    const Result& result() const { return m_result; }
    // Whether the last window lay still; nothing before the first window.
    std::optional<bool> lastWindowStill() const { return m_lastStill; }
    // 0..100 of the run (all faces for Accel).
    int percent() const;
    QVector<bool> facesDone() const { return m_faceDone; }
    std::optional<Face> nextFace() const;

    static QString faceName(Face face);
    static QString kindName(Kind kind); // "gyro", "accel", "level", "rest"
    // The face an acceleration reading points up, if it is one.
    static std::optional<Face> faceOf(const std::array<double, 3>& acc);

private:
    void onWindow(const RestDetector::Window& window);
    void onStillAverageWindow(const RestDetector::Window& window);
    void onFaceWindow(const RestDetector::Window& window);
    bool converged(double limit) const;
    void finishAverage();
    void finishFaces();
    // The still stretch grows by the window just ended, or begins with it.
    void addToStretch(const QVector<RunningMoments>& moments);
    void endStretch();
    void restart(const QString& why);
    void fail(const QString& text);
    void say(const QString& text);
    void askFace();
    // The window's moments of the channels this kind averages.
    QVector<RunningMoments> windowMoments(const RestDetector::Window& window) const;

    Kind m_kind;
    qint64 m_stillMs;
    const Clock& m_clock;
    std::function<void(const QString&)> m_say;
    RestDetector m_detector;
    State m_state = State::Running;
    QString m_failure;
    Result m_result;
    std::optional<bool> m_lastStill;
    qint64 m_startMs = -1;
    qint64 m_stillSinceMs = -1;  // the still time counts from here; -1 while moving
    qint64 m_windowStartMs = -1; // the first record of the window being filled came then
    int m_motionRestarts = 0;
    QVector<QVector<double>> m_windowMeans; // per still window, the channels' means
    QVector<RunningMoments> m_sum;          // the current still stretch
    // Accel.
    int m_faceIndex = 0;
    qint64 m_faceAskedMs = -1;
    QVector<bool> m_faceDone = QVector<bool>(FaceCount, false);
    std::array<std::array<RunningMoments, 3>, FaceCount> m_faceMoments{};
    std::optional<Face> m_seenFace; // the face of the last still window, to tell each change once
};
