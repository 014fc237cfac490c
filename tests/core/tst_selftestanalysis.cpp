// The self-test figures from records of a module at rest, and the report's statistics over runs.

#include "core/selftestanalysis.h"
#include "core/stationstatistics.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace {

// Builds a resting record in which gyro x and acc z vary per call, while gyro y is always 0.25 and
// the temperature always 30.
AhrsData sample(double gyroX, double accZ) {
    AhrsData d;
    d.gyroX = float(gyroX);
    d.gyroY = 0.25f;
    d.accZ = float(accZ);
    d.Temperature = 30;
    return d;
}

// Sets every limit that figures expects to be measured. A nullopt low leaves a band open below, so
// frame loss passes only at 0.
StationRecipe everyLimit() {
    StationRecipe r;
    r.accNorm = {0.98, 1.02};
    r.gyroBias = {-0.5, 0.5};
    r.gyroNoise = {std::nullopt, 0.2};
    r.accNoise = {std::nullopt, 0.01};
    r.frameLoss = {std::nullopt, 0};
    r.temperature = {10, 50};
    return r;
}

} // namespace

class TestSelfTestAnalysis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void figures();
    void framesLost_data();
    void framesLost();
    void statistics();
};

void TestSelfTestAnalysis::figures() {
    SelfTestAnalysis analysis;
    // Gyro x alternating 1.0 +- 0.3: mean 1.0, deviation 0.3 (n large); acc z 1.0 flat.
    for (int i = 0; i < 1000; ++i)
        analysis.add(sample(i % 2 ? 1.3 : 0.7, 1.0), quint32(i) * 10000u);
    // Keyed by name, so the checks below do not depend on the order in which measurements returns
    // its results.
    QMap<QString, StationMeasurement> m;
    for (const StationMeasurement& x : analysis.measurements(everyLimit()))
        m.insert(x.name, x);
    // The recipe sets six limits: accNorm, frame loss and temperature give one figure each, while
    // gyro bias, gyro noise and acc noise give one figure per axis.
    QCOMPARE(m.size(), 1 + 3 + 3 + 3 + 1 + 1);
    QVERIFY(qAbs(m["gyroBiasX"].value - 1.0) < 1e-6);
    // A mean of 1.0 lies outside the bias band of -0.5 to 0.5, so the failure reason is that
    // band's code.
    QVERIFY(!m["gyroBiasX"].passed());
    QCOMPARE(m["gyroBiasX"].reason, QString("GYRO_BIAS"));
    QVERIFY(qAbs(m["gyroBiasY"].value - 0.25) < 1e-6);
    QVERIFY(m["gyroBiasY"].passed());
    // Population and sample deviation both come within 1e-3 of 0.3 at n = 1000, and 0.3 is above
    // the 0.2 noise limit.
    QVERIFY(qAbs(m["gyroNoiseX"].value - 0.3) < 1e-3);
    QVERIFY(!m["gyroNoiseX"].passed());
    // Gyro y is 0.25 in every record, so its spread is exactly zero.
    QCOMPARE(m["gyroNoiseY"].value, 0.0);
    QVERIFY(qAbs(m["accNorm"].value - 1.0) < 1e-6);
    // The stamps are 10000 apart with none skipped, so no frame counts as lost.
    QCOMPARE(m["frameLoss"].value, 0.0);
    QCOMPARE(m["temperature"].value, 30.0);
    // A limit the recipe leaves out is not measured.
    StationRecipe fewer;
    fewer.temperature = {10, 50};
    // Only the temperature band is set, so exactly one measurement comes back.
    QCOMPARE(analysis.measurements(fewer).size(), 1);
}

void TestSelfTestAnalysis::framesLost_data() {
    QTest::addColumn<quint64>("modulus");
    QTest::addColumn<QList<quint32>>("indexes");
    QTest::addColumn<qint64>("lost");
    QTest::newRow("none") << (quint64(1) << 32) << QList<quint32>{0, 10000, 20000, 30000} << qint64(0);
    // A gap of 30000 where the step is 10000 holds two missing frames.
    QTest::newRow("two in one gap") << (quint64(1) << 32) << QList<quint32>{0, 10000, 40000, 50000, 60000}
                                    << qint64(2);
    // Stamps one or two off the 10000 step must still count as consecutive, with no loss.
    QTest::newRow("jittered stamps") << (quint64(1) << 32) << QList<quint32>{0, 9999, 20001, 30000, 39998}
                                     << qint64(0);
    // 4294957296 is 2^32 - 10000. The step from 4294967295 to 9999 wraps to 10000, and 9999 to
    // 39999 skips two frames.
    QTest::newRow("time stamp wraps")
        << (quint64(1) << 32) << QList<quint32>{4294957296u, 4294967295u, 9999, 39999} << qint64(2);
    // 65535 to 0 is a single step across the wrap, while 1 to 4 skips 2 and 3.
    QTest::newRow("CAN counter wraps")
        << quint64(65536) << QList<quint32>{65534, 65535, 0, 1, 4, 5} << qint64(2);
}

void TestSelfTestAnalysis::framesLost() {
    QFETCH(quint64, modulus);
    QFETCH(QList<quint32>, indexes);
    QFETCH(qint64, lost);
    SelfTestAnalysis analysis(modulus);
    for (const quint32 index : indexes)
        analysis.add(AhrsData{}, index);
    QCOMPARE(analysis.framesLost(), lost);
}

void TestSelfTestAnalysis::statistics() {
    StationStatistics s;
    // The third argument marks the unit's first attempt; the retest below passes, but not on a
    // first attempt.
    s.addRun("PASS", {}, true);
    s.addRun("FAIL", "GYRO_BIAS", true);
    s.addRun("PASS", {}, false); // the retest of the unit that failed
    s.addRun("FAIL", "FLASH_CRC", true);
    s.addRun("interrupted", "INTERRUPTED", true);
    // Stopped by the operator: neither a failure nor a first attempt.
    s.addRun("stopped", "STOPPED", true);
    QCOMPARE(s.runs(), 6);
    QCOMPARE(s.passed(), 2);
    // Only the FAIL runs count as failed; interrupted and stopped runs are tallied apart.
    QCOMPARE(s.failed(), 2);
    QCOMPARE(s.interrupted(), 1);
    QCOMPARE(s.stopped(), 1);
    // The stopped run is not a first attempt, which leaves four: a pass, two fails and the
    // interrupted run. One pass gives 1/4, and the retest's pass does not count.
    QCOMPARE(*s.firstPassYield(), 0.25);
    QVERIFY(!s.failuresByReason().contains("STOPPED"));
    QCOMPARE(s.failuresByReason().value("GYRO_BIAS"), 1);
    QCOMPARE(s.failuresByReason().value("FLASH_CRC"), 1);
    // The interrupted run is counted under its status text "interrupted".
    QCOMPARE(s.failuresByReason().value("interrupted"), 1);

    // Values 1, 2, 3: mean 2, deviation 1; limits 0..8 put the nearer one 2 away: Cpk 2/3.
    for (const double v : {1.0, 2.0, 3.0})
        s.addMeasurement("m", "g", v, StationLimit{0.0, 8.0});
    // These two values have only a high limit, so their cpk comes from the upper side alone.
    s.addMeasurement("one-sided", "g", 1, StationLimit{std::nullopt, 4.0});
    s.addMeasurement("one-sided", "g", 3, StationLimit{std::nullopt, 4.0});
    // A value that is not a number is in no spread.
    s.addMeasurement("m", "g", std::numeric_limits<double>::quiet_NaN(), StationLimit{0.0, 8.0});
    // The NaN was dropped, leaving m with three values, and m comes first here.
    const QVector<StationStatistics::Spread> spreads = s.spreads();
    QCOMPARE(spreads.size(), 2);
    const StationStatistics::Spread& m = spreads[0];
    QCOMPARE(m.name, QString("m"));
    QCOMPARE(m.count, qint64(3));
    QCOMPARE(m.min, 1.0);
    QCOMPARE(m.mean, 2.0);
    QCOMPARE(m.max, 3.0);
    // Sample deviation: sqrt((1 + 0 + 1) / 2) = 1. A population deviation would be about 0.816.
    QCOMPARE(m.deviation, 1.0);
    QVERIFY(qAbs(*m.cpk - 2.0 / 3.0) < 1e-12);
    // Mean 2, deviation sqrt(2): (4 - 2) / (3 sqrt 2).
    QVERIFY(qAbs(*spreads[1].cpk - 2.0 / (3 * std::sqrt(2.0))) < 1e-12);
}

QTEST_GUILESS_MAIN(TestSelfTestAnalysis)
#include "tst_selftestanalysis.moc"
