// Bench calibrations fed small synthetic streams: a module at rest with known biases, moved,
// turned, tilted too far, and laid on its six faces with a face repeated and one upside down.

#include "core/benchcalibration.h"
#include "core/calibrationentries.h"
#include "support/testclock.h"

#include <QtTest>
#include <array>
#include <cmath>
#include <random>

namespace {

using Vec = std::array<double, 3>;
// Each record moves the clock by this much, so 300 samples span three seconds.
constexpr qint64 kSampleMs = 10; // 100 Hz

// A stream to feed: the clock moves one sample period per record.
struct Bench {
    // clock is declared before run, so it is constructed first and can be handed to the
    // calibration.
    explicit Bench(BenchCalibration::Kind kind, qint64 stillMs) : run(kind, stillMs, clock) {
        run.setSay([this](const QString& text) { said << text; });
    }
    void feed(int samples, const std::function<AhrsData(int)>& sample) {
        // Feeding stops as soon as the run leaves Running, so a large count means "until it
        // finishes or fails".
        for (int i = 0; i < samples && run.state() == BenchCalibration::State::Running; ++i) {
            run.add(sample(i));
            clock.advanceMs(kSampleMs);
        }
    }
    bool saidSomething(const QString& part) const {
        // Matches any spoken text that contains part, not only whole messages.
        return std::any_of(said.cbegin(), said.cend(), [&](const QString& s) { return s.contains(part); });
    }
    TestClock clock;
    BenchCalibration run;
    QStringList said;
};

// A fixed seed shared by every call keeps the noise the same from one run to the next.
std::mt19937 noiseSource(42);

// At rest: these accelerations (g), rates (deg/s) and angles (deg), with white noise.
AhrsData atRest(const Vec& acc, const Vec& gyro, double roll = 0, double pitch = 0, double gyroNoise = 0.05,
                double accNoise = 0.001) {
    std::normal_distribution<double> normal;
    AhrsData d;
    d.accX = float(acc[0] + accNoise * normal(noiseSource));
    d.accY = float(acc[1] + accNoise * normal(noiseSource));
    d.accZ = float(acc[2] + accNoise * normal(noiseSource));
    d.gyroX = float(gyro[0] + gyroNoise * normal(noiseSource));
    d.gyroY = float(gyro[1] + gyroNoise * normal(noiseSource));
    d.gyroZ = float(gyro[2] + gyroNoise * normal(noiseSource));
    // Angles get 0.01° of noise per sample, whatever the rate and acceleration noise are.
    d.roll = float(roll + 0.01 * normal(noiseSource));
    d.pitch = float(pitch + 0.01 * normal(noiseSource));
    return d;
}

// Being picked up and turned: the acceleration swings by half a g.
AhrsData handled(int i) {
    // The x acceleration and x rate swing with a period of 2π/0.3, about 21 samples, so no stretch
    // of it looks still.
    return atRest({0.5 * std::sin(i * 0.3), 0, 1}, {40 * std::cos(i * 0.3), 0, 0});
}

// The reading of a sensor with this bias and scale lying with face up.
Vec faceReading(BenchCalibration::Face face, const Vec& bias, const Vec& scale) {
    // Rows follow the Face order this table assumes: +Z, −Z, +X, −X, +Y, −Y; for +X with bias 0.02
    // and scale 1.01 the x reading is 1.03, and y and z read their biases.
    static const Vec up[BenchCalibration::FaceCount] = {{0, 0, 1},  {0, 0, -1}, {1, 0, 0},
                                                        {-1, 0, 0}, {0, 1, 0},  {0, -1, 0}};
    Vec r;
    for (size_t a = 0; a < 3; ++a)
        r[a] = bias[a] + scale[a] * up[face][a];
    return r;
}

} // namespace

// Needed so QTest can store Vec in a data column.
Q_DECLARE_METATYPE(Vec)

class TestBenchCalibration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gyroBias_data();
    void gyroBias();
    void level_data();
    void level();
    void sixFaces_data();
    void sixFaces();
    void faceOf_data();
    void faceOf();
    void verify_data();
    void verify();
};

void TestBenchCalibration::gyroBias_data() {
    QTest::addColumn<Vec>("bias");
    QTest::addColumn<int>("handledFirst"); // samples moved before the module is put down
    QTest::addColumn<QString>("failure");  // empty: the bias is recovered
    QTest::newRow("at rest") << Vec{0.3, -0.2, 0.15} << 0 << QString();
    QTest::newRow("put down after handling") << Vec{-1.2, 0.4, 0.02} << 300 << QString();
    // The module never stops moving, so the run cannot find a still stretch and must fail.
    QTest::newRow("handled throughout") << Vec{0, 0, 0} << 100000 << QString("一直在动");
    // A steady turn agrees with itself window after window, but no gyro's bias is that large.
    QTest::newRow("turning steadily") << Vec{0, 0, 10} << 0 << QString("一直在动");
}

void TestBenchCalibration::gyroBias() {
    QFETCH(Vec, bias);
    QFETCH(int, handledFirst);
    QFETCH(QString, failure);
    // Three seconds of stillness at 100 Hz is 300 samples, which is why each channel's count is
    // checked against 300.
    Bench bench(BenchCalibration::Kind::Gyro, 3000);
    bench.feed(handledFirst, handled);
    bench.feed(100000, [&](int) { return atRest({0, 0, 1}, bias); });

    QVERIFY(bench.saidSomething("请保持静止…"));
    if (!failure.isEmpty()) {
        QCOMPARE(bench.run.state(), BenchCalibration::State::Failed);
        QVERIFY2(bench.run.failure().contains(failure), qPrintable(bench.run.failure()));
        return;
    }
    QCOMPARE(bench.run.state(), BenchCalibration::State::Done);
    QCOMPARE(bench.run.percent(), 100);
    const auto& channels = bench.run.result().channels;
    QCOMPARE(channels.size(), 3);
    for (int axis = 0; axis < 3; ++axis) {
        const BenchCalibration::Channel& c = channels[axis];
        QCOMPARE(c.entry, CalibrationEntry::kGyroBiasX + axis);
        QVERIFY(c.interval > 0);
        // The estimate must fall within twice its stated interval of the true bias.
        QVERIFY2(std::abs(c.value - bias[size_t(axis)]) <= 2 * c.interval,
                 qPrintable(QStringLiteral("%1: %2 ± %3").arg(c.name).arg(c.value).arg(c.interval)));
        QVERIFY(c.count >= 300);
    }
    // The motion message must appear exactly when the module was handled before being put down.
    QCOMPARE(bench.saidSomething("检测到运动"), handledFirst > 0);
}

void TestBenchCalibration::level_data() {
    QTest::addColumn<double>("roll");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<QString>("failure");
    QTest::newRow("slightly off") << 2.0 << -1.5 << QString();
    QTest::newRow("beyond ten degrees") << 0.5 << -12.0 << QString("超过 10°");
}

void TestBenchCalibration::level() {
    QFETCH(double, roll);
    QFETCH(double, pitch);
    QFETCH(QString, failure);
    Bench bench(BenchCalibration::Kind::Level, 2000);
    bench.feed(100000, [&](int) { return atRest({0, 0, 1}, {0, 0, 0}, roll, pitch); });
    if (!failure.isEmpty()) {
        QCOMPARE(bench.run.state(), BenchCalibration::State::Failed);
        QVERIFY2(bench.run.failure().contains(failure), qPrintable(bench.run.failure()));
        return;
    }
    QCOMPARE(bench.run.state(), BenchCalibration::State::Done);
    const auto& channels = bench.run.result().channels;
    QCOMPARE(channels[0].entry, CalibrationEntry::kMountRoll);
    QCOMPARE(channels[1].entry, CalibrationEntry::kMountPitch);
    // Roll and pitch carry 0.01° of noise per sample, so the averaged mount angles land well
    // within 0.01°.
    QVERIFY(std::abs(channels[0].value - roll) < 0.01);
    QVERIFY(std::abs(channels[1].value - pitch) < 0.01);
}

void TestBenchCalibration::sixFaces_data() {
    QTest::addColumn<Vec>("bias");
    QTest::addColumn<Vec>("scale");
    QTest::addColumn<QString>("failure");
    QTest::newRow("small errors") << Vec{0.02, -0.01, 0.03} << Vec{1.01, 0.99, 1.0} << QString();
    // A 0.17 g bias on x should exceed the bias limit, and a 1.25 scale on z should fall outside
    // the scale band.
    QTest::newRow("bias out of limits") << Vec{0.17, 0, 0} << Vec{1, 1, 1} << QString("零偏");
    QTest::newRow("scale out of band") << Vec{0, 0, 0} << Vec{1, 1, 1.25} << QString("标度因数");
}

void TestBenchCalibration::sixFaces() {
    QFETCH(Vec, bias);
    QFETCH(Vec, scale);
    QFETCH(QString, failure);
    using F = BenchCalibration::Face;
    // Each face is held for 300 samples, three seconds, which is longer than the 1.3-second still
    // window.
    Bench bench(BenchCalibration::Kind::Accel, 1300);
    const auto lie = [&](F face, int samples) {
        // Three seconds on the face, then picked up and turned over.
        bench.feed(samples, [&](int) { return atRest(faceReading(face, bias, scale), {0.1, 0, 0}); });
        bench.feed(60, handled);
    };
    // +Z and -Z; +Z again while +X is asked for; -X, the asked face's opposite; then the rest.
    for (const F face :
         {F::PlusZ, F::MinusZ, F::PlusZ, F::MinusX, F::PlusX, F::MinusX, F::PlusY, F::MinusY}) {
        // The run must still be going at each new face; a failure is expected only after all six
        // faces are in.
        QCOMPARE(bench.run.state(), BenchCalibration::State::Running);
        lie(face, 300);
    }
    QVERIFY(bench.saidSomething("请将 +Z 朝上…"));
    QVERIFY(bench.saidSomething("+Z 面已完成，请将 +X 朝上…"));
    QVERIFY(bench.saidSomething("方向反了：现在 -X 朝上，请将 +X 朝上…"));
    // Every face is recorded even in the failing rows, because limits are judged only once all
    // faces are collected.
    QCOMPARE(bench.run.facesDone(), QVector<bool>(BenchCalibration::FaceCount, true));
    if (!failure.isEmpty()) {
        QCOMPARE(bench.run.state(), BenchCalibration::State::Failed);
        QVERIFY2(bench.run.failure().contains(failure), qPrintable(bench.run.failure()));
        return;
    }
    QCOMPARE(bench.run.state(), BenchCalibration::State::Done);
    const BenchCalibration::Result& r = bench.run.result();
    for (int axis = 0; axis < 3; ++axis) {
        QCOMPARE(r.channels[axis].entry, CalibrationEntry::kAccelBiasX + axis);
        // Bias and scale must both be recovered to within 0.0005 on every axis.
        QVERIFY(std::abs(r.channels[axis].value - bias[size_t(axis)]) < 0.0005);
        QVERIFY(std::abs(r.scale[size_t(axis)] - scale[size_t(axis)]) < 0.0005);
    }
    QVERIFY(r.residual < 0.001);
}

void TestBenchCalibration::faceOf_data() {
    QTest::addColumn<Vec>("acc");
    QTest::addColumn<int>("face"); // -1: none
    QTest::newRow("+Z") << Vec{0.01, -0.02, 0.98} << int(BenchCalibration::PlusZ);
    QTest::newRow("-Y") << Vec{0.05, -1.1, 0.1} << int(BenchCalibration::MinusY);
    // On an edge no axis dominates, and in free fall the magnitude is far from 1 g, so neither
    // matches a face.
    QTest::newRow("on an edge") << Vec{0.7, 0, 0.7} << -1;
    QTest::newRow("free fall") << Vec{0, 0, 0.1} << -1;
}

void TestBenchCalibration::faceOf() {
    QFETCH(Vec, acc);
    QFETCH(int, face);
    const std::optional<BenchCalibration::Face> found = BenchCalibration::faceOf(acc);
    QCOMPARE(found ? int(*found) : -1, face);
}

void TestBenchCalibration::verify_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("measuredBefore");
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("measuredAfter");
    QTest::addColumn<bool>("passed");
    QTest::newRow("gyro took") << int(BenchCalibration::Kind::Gyro) << 0.3 << 0.3 << 0.004 << true;
    QTest::newRow("gyro ignored") << int(BenchCalibration::Kind::Gyro) << 0.3 << 0.3 << 0.3 << false;
    QTest::newRow("level took") << int(BenchCalibration::Kind::Level) << 2.0 << 2.0 << 0.03 << true;
    QTest::newRow("level half taken") << int(BenchCalibration::Kind::Level) << 2.0 << 2.0 << 1.0 << false;
    QTest::newRow("accel took") << int(BenchCalibration::Kind::Accel) << 0.02 << 0.02 << 0.0005 << true;
    QTest::newRow("accel ignored") << int(BenchCalibration::Kind::Accel) << 0.02 << 0.02 << 0.02 << false;
}

void TestBenchCalibration::verify() {
    QFETCH(int, kind);
    QFETCH(double, measuredBefore);
    QFETCH(double, written);
    QFETCH(double, measuredAfter);
    QFETCH(bool, passed);
    BenchCalibration::Result before;
    before.kind = BenchCalibration::Kind(kind);
    BenchCalibration::Result after;
    // For the accelerometer the check after writing is a rest measurement on one face; the other
    // kinds repeat their own kind.
    after.kind = before.kind == BenchCalibration::Kind::Accel ? BenchCalibration::Kind::Rest : before.kind;
    const int entry = before.kind == BenchCalibration::Kind::Gyro    ? CalibrationEntry::kGyroBiasX
                      : before.kind == BenchCalibration::Kind::Level ? CalibrationEntry::kMountRoll
                                                                     : CalibrationEntry::kAccelBiasX;
    // The first channel carries the change; on the accelerometer, the x axis lying +X up.
    before.channels << BenchCalibration::Channel{"first", entry, "", measuredBefore, 0.001, 0.01, 1000};
    after.channels << BenchCalibration::Channel{"first", -1, "", measuredAfter, 0.001, 0.01, 1000};
    if (before.kind == BenchCalibration::Kind::Accel) {
        // With +X up the x reading is 1 g plus the bias, so "accel took" goes from 1.02 before to
        // 1.0005 after.
        before.faceMeans[BenchCalibration::PlusX] = {1 + measuredBefore, 0, 0};
        after.channels[0].value = 1 + measuredAfter;
        after.restFace = BenchCalibration::PlusX;
    }
    // A run passes only when the written change shows in the new measurement: gyro 0.3 falling to
    // 0.004 passes, while level 2.0 falling only to 1.0 does not.
    const BenchCalibration::Verification v = BenchCalibration::verify(before, {{entry, written}}, after);
    QVERIFY(v.error.isEmpty());
    QCOMPARE(v.passed, passed);
    // Only one channel was written, so verify reports one row.
    QCOMPARE(v.rows.size(), 1);
}

QTEST_GUILESS_MAIN(TestBenchCalibration)
#include "tst_benchcalibration.moc"
