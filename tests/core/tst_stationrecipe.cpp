// Station recipes: a sound file gives every value; a faulty one is refused with the field named.

#include "core/stationrecipe.h"

#include <QTemporaryDir>
#include <QtTest>
#include <optional>

// Lets std::optional<double> serve as a QTest data column in calibrationSeconds.
Q_DECLARE_METATYPE(std::optional<double>)

class TestStationRecipe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void soundRecipe();
    void faults_data();
    void faults();
    void calibrationSeconds_data();
    void calibrationSeconds();

private:
    QTemporaryDir m_dir;
};

void TestStationRecipe::initTestCase() {
    QVERIFY(m_dir.isValid());
    // Empty files are enough: parse refuses a recipe that names a file which does not exist, as
    // the "no image" row shows.
    for (const char* name : {"imu.firmware", "golden.txt"}) {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestStationRecipe::soundRecipe() {
    // File names are relative and are resolved against the directory passed to parse.
    const QByteArray json = R"({"station": "line 2", "labels": "required",
        "firmware": {"image": "imu.firmware", "version": 1031, "flash": "always", "mode": "can"},
        "parameters": {"golden": "golden.txt", "tolerance": 0.001},
        "calibrate": {"gyro": {"seconds": 4}},
        "selfTest": {"seconds": 2, "accNorm": {"min": 0.98, "max": 1.02}, "gyroBias": {"min": -0.5, "max": 0.5},
                     "frameLoss": {"max": 0}, "temperature": {"min": 0}, "boardCode": "SIMU"}})";
    QStringList errors;
    // parse returns nullopt on a fault and fills errors; here it must succeed, and the errors are
    // printed if it does not.
    const std::optional<StationRecipe> r = StationRecipe::parse(json, m_dir.path(), &errors);
    QVERIFY2(r, qPrintable(errors.join('\n')));
    QCOMPARE(r->station, QString("line 2"));
    QVERIFY(r->labelsRequired);
    // The image comes back as a path joined with the recipe directory.
    QCOMPARE(r->firmwareImage, m_dir.filePath("imu.firmware"));
    QCOMPARE(r->firmwareVersion, 1031u);
    QCOMPARE(r->flash, StationRecipe::Flash::Always);
    QCOMPARE(r->upgradeLink, StationRecipe::UpgradeLink::Can);
    QCOMPARE(r->goldenFile, m_dir.filePath("golden.txt"));
    QCOMPARE(r->tolerance, 0.001);
    // calibrate.gyro is present, so its four seconds are set.
    QCOMPARE(r->gyroCalibrationSeconds, std::optional<double>(4.0));
    QCOMPARE(r->selfTestSeconds, 2.0);
    QCOMPARE(*r->accNorm.low, 0.98);
    QCOMPARE(*r->accNorm.high, 1.02);
    // Only min was given for temperature, so the band is open above and 1000 lies inside it.
    QVERIFY(!r->temperature.high);
    QVERIFY(r->temperature.holds(1000));
    // A limit the recipe leaves out stays unset.
    QVERIFY(!r->gyroNoise.isSet());
    // The expected version is the image's unless the self-test names one.
    QCOMPARE(*r->expectedVersion, 1031u);
    QCOMPARE(r->expectedBoardCode, QString("SIMU"));
    // A sound parse fills hash; only its length is checked.
    QCOMPARE(r->hash.size(), 64);
}

void TestStationRecipe::faults_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error"); // the start of one of the lines reported
    // Each expected text is matched with startsWith, so detail after it may vary.
    QTest::newRow("not JSON") << QByteArray("{") << "JSON 第";
    // station and selfTest are both required. Later rows start from that minimal shape and add one
    // fault each.
    QTest::newRow("no station") << QByteArray(R"({"selfTest": {}})") << "station: 缺失";
    QTest::newRow("no self-test") << QByteArray(R"({"station": "a"})") << "selfTest: 缺失";
    // Unknown keys are refused, so a misspelt field name does not pass unnoticed.
    QTest::newRow("typo") << QByteArray(R"({"station": "a", "selfTest": {"accNrom": {"max": 1}}})")
                          << "selfTest.accNrom: 未知字段";
    QTest::newRow("band upside down")
        << QByteArray(R"({"station": "a", "selfTest": {"accNorm": {"min": 2, "max": 1}}})")
        << "selfTest.accNorm: min 大于 max";
    // A band with neither min nor max is refused. With only one of them, the band is open on the
    // other side.
    QTest::newRow("empty band") << QByteArray(R"({"station": "a", "selfTest": {"gyroBias": {}}})")
                                << "selfTest.gyroBias: 需要 min、max 或两者";
    QTest::newRow("text for a number")
        << QByteArray(R"({"station": "a", "selfTest": {"seconds": "2"}})") << "selfTest.seconds: 应为数字";
    // The image must exist relative to the recipe directory.
    QTest::newRow("no image") << QByteArray(R"({"station": "a", "selfTest": {},
                                  "firmware": {"image": "none.firmware", "version": 1}})")
                              << "firmware.image: 没有此文件";
    QTest::newRow("no version") << QByteArray(R"({"station": "a", "selfTest": {},
                                    "firmware": {"image": "imu.firmware"}})")
                                << "firmware.version: 缺失";
    QTest::newRow("unknown flash rule") << QByteArray(R"({"station": "a", "selfTest": {},
                                            "firmware": {"image": "imu.firmware", "version": 1, "flash": "sometimes"}})")
                                        << "firmware.flash: 应为以下之一";
    // Integer fields refuse fractions.
    QTest::newRow("fractional version")
        << QByteArray(R"({"station": "a", "selfTest": {"version": 1.5}})") << "selfTest.version: 应为整数";
    QTest::newRow("fractional firmware version") << QByteArray(R"({"station": "a", "selfTest": {},
                         "firmware": {"image": "imu.firmware", "version": 1031.25}})")
                                                 << "firmware.version: 应为整数";
    // The board code must be exactly four characters, and "SIM" has three.
    QTest::newRow("board code length") << QByteArray(R"({"station": "a", "selfTest": {"boardCode": "SIM"}})")
                                       << "selfTest.boardCode: 应为四个字符";
    QTest::newRow("negative tolerance") << QByteArray(R"({"station": "a", "selfTest": {},
                                            "parameters": {"golden": "golden.txt", "tolerance": -1}})")
                                        << "parameters.tolerance: 应在";
    // A calibrate object must name gyro.
    QTest::newRow("calibration of nothing")
        << QByteArray(R"({"station": "a", "selfTest": {}, "calibrate": {}})") << "calibrate.gyro: 缺失";
    // accel is not a calibrate key that parse accepts.
    QTest::newRow("calibration on six faces")
        << QByteArray(R"({"station": "a", "selfTest": {}, "calibrate": {"gyro": {}, "accel": {}}})")
        << "calibrate.accel: 未知字段";
    // Zero seconds lies outside the accepted range.
    QTest::newRow("calibration too short")
        << QByteArray(R"({"station": "a", "selfTest": {}, "calibrate": {"gyro": {"seconds": 0}}})")
        << "calibrate.gyro.seconds: 应在";
    QTest::newRow("calibration not an object")
        << QByteArray(R"({"station": "a", "selfTest": {}, "calibrate": {"gyro": 10}})")
        << "calibrate.gyro: 应为对象";
    QTest::newRow("unknown label rule")
        << QByteArray(R"({"station": "a", "labels": "always", "selfTest": {}})")
        << "labels: 应为以下之一：optional, required";
}

void TestStationRecipe::calibrationSeconds_data() {
    QTest::addColumn<QByteArray>("calibrate");
    QTest::addColumn<std::optional<double>>("seconds");
    // With an empty prefix the recipe has no calibrate at all, and gyroCalibrationSeconds stays
    // unset.
    QTest::newRow("none") << QByteArray() << std::optional<double>();
    // An empty gyro object takes 10 seconds.
    QTest::newRow("the gyro's own length")
        << QByteArray(R"("calibrate": {"gyro": {}},)") << std::optional<double>(10);
    QTest::newRow("as asked") << QByteArray(R"("calibrate": {"gyro": {"seconds": 2.5}},)")
                              << std::optional<double>(2.5);
}

void TestStationRecipe::calibrationSeconds() {
    QFETCH(QByteArray, calibrate);
    QFETCH(std::optional<double>, seconds);
    QStringList errors;
    // Each non-empty calibrate text ends with a comma, so splicing it between station and selfTest
    // keeps the JSON valid.
    const std::optional<StationRecipe> r = StationRecipe::parse(
        R"({"station": "a", )" + calibrate + R"( "selfTest": {}})", m_dir.path(), &errors);
    QVERIFY2(r, qPrintable(errors.join('\n')));
    QCOMPARE(r->gyroCalibrationSeconds, seconds);
}

void TestStationRecipe::faults() {
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QStringList errors;
    // A faulty recipe yields no recipe at all.
    QVERIFY(!StationRecipe::parse(json, m_dir.path(), &errors));
    // Any one reported line may match, since a single recipe can produce more than one error line.
    QVERIFY2(std::any_of(errors.begin(), errors.end(), [&](const QString& e) { return e.startsWith(error); }),
             qPrintable(errors.join('\n')));
}

QTEST_GUILESS_MAIN(TestStationRecipe)
#include "tst_stationrecipe.moc"
