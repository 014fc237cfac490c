// dazirarav-cli analyze as a process on a recording written frame by frame: the time base
// across the time stamp's wrap, lost and corrupted frames, the files it writes and their units,
// and what it says it cannot know: skipped non-finite samples, terms not determined, a module
// that moved, an axis it cannot fit.

#include "core/frames.h"
#include "core/imuseries.h"
#include "core/noisereport.h"
#include "core/payloadrecords.h"
#include "support/clirun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

constexpr double kTau0 = 0.0025; // 400 Hz
constexpr int kSamples = 200000;
constexpr double kGyroN = 0.01; // °/s/√Hz
constexpr double kAccN = 1e-4;  // g/√Hz

// White noise on every axis; frame 1000 is lost and frame 2000 corrupted; the time stamps
// start 100 s before the u32 wrap. change() may alter each record before it is framed.
QByteArray recording(int samples = kSamples, const std::function<void(int, AhrsData&)>& change = {}) {
    std::mt19937_64 rng(11);
    std::normal_distribution<double> normal;
    QByteArray bytes;
    quint32 timeUs = 0xFFFFFFFFu - 100000000u;
    for (int i = 0; i < samples; ++i, timeUs += 2500) {
        AhrsData r;
        r.time_us = timeUs;
        r.gyroX = float(0.5 + kGyroN / std::sqrt(kTau0) * normal(rng));
        r.gyroY = float(kGyroN / std::sqrt(kTau0) * normal(rng));
        r.gyroZ = float(kGyroN / std::sqrt(kTau0) * normal(rng));
        r.accX = float(kAccN / std::sqrt(kTau0) * normal(rng));
        r.accY = float(kAccN / std::sqrt(kTau0) * normal(rng));
        r.accZ = float(1 + kAccN / std::sqrt(kTau0) * normal(rng));
        if (change)
            change(i, r);
        QByteArray frame =
            frames::buildDeviceFrame(2, QByteArray(reinterpret_cast<const char*>(&r), sizeof r));
        if (i == 1000)
            continue;
        if (i == 2000)
            frame[20] = char(frame[20] ^ 0x40);
        bytes += frame;
    }
    return bytes;
}

QString yamlLine(const QString& yaml, const QString& key) {
    const QRegularExpression re("^" + key + ": (.*)$", QRegularExpression::MultilineOption);
    return re.match(yaml).captured(1);
}

double yamlValue(const QString& yaml, const QString& key) {
    const QRegularExpression re("^" + key + ": ([-0-9.e+]+)", QRegularExpression::MultilineOption);
    return re.match(yaml).captured(1).toDouble();
}

// The files hold ten significant digits.
bool sameFigure(double written, double computed) {
    return std::abs(written - computed) <= 1e-9 * std::abs(computed);
}

} // namespace

class TstAnalyzeCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void allanWritesCsvAndKalibrYaml();
    void psdHasTheWhiteNoiseLevel();
    void refusesWhatItCannotAnalyse_data();
    void refusesWhatItCannotAnalyse();
    void saysWhatItCannotKnow_data();
    void saysWhatItCannotKnow();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void TstAnalyzeCli::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath("run.dat");
    QFile file(m_file);
    const QByteArray bytes = recording();
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

void TstAnalyzeCli::allanWritesCsvAndKalibrYaml() {
    const QString out = m_dir.filePath("allan");
    const CliRun run = runCli({"analyze", "allan", m_file, "--out", out});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QString("%1 samples").arg(kSamples - 2)), qPrintable(run.out));
    // The lost and the corrupted frame each leave a gap in the time stamps.
    QVERIFY2(run.out.contains("sample period 0.0025 s, 2 gaps"), qPrintable(run.out));

    QFile csv(out + "/allan.csv");
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromLatin1(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.first(), QString("tau_s,gyro_x,gyro_y,gyro_z,acc_x,acc_y,acc_z"));
    QVERIFY(rows.size() > 40);
    // τ = m·τ0 from the time stamps, though they cross the wrap; white noise: σ(τ) = N/√τ.
    const QStringList first = rows[1].split(',');
    QCOMPARE(first[0].toDouble(), kTau0);
    for (int axis = 1; axis <= 6; ++axis) {
        const double N = axis <= 3 ? kGyroN : kAccN;
        QVERIFY2(std::abs(first[axis].toDouble() * std::sqrt(kTau0) / N - 1) < 0.02, qPrintable(rows[1]));
    }

    // The YAML holds the largest axis of each sensor, in rad/s and m/s², the same figures the
    // analysis gives in-process.
    ImuSeries series;
    QString error;
    QVERIFY(ImuSeries::readRecording(m_file, &series, &error));
    const NoiseReport report = NoiseReport::analyse(series);
    double gyroN = 0, accN = 0;
    for (int axis = 0; axis < 3; ++axis) {
        gyroN = std::max(gyroN, report.fit(axis).N);
        accN = std::max(accN, report.fit(axis + 3).N);
    }
    QFile yamlFile(out + "/imu.yaml");
    QVERIFY(yamlFile.open(QIODevice::ReadOnly));
    const QString yaml = QString::fromLatin1(yamlFile.readAll());
    QCOMPARE(yamlValue(yaml, "update_rate"), 400.0);
    QVERIFY(sameFigure(yamlValue(yaml, "gyroscope_noise_density"), gyroN * M_PI / 180));
    QVERIFY(sameFigure(yamlValue(yaml, "accelerometer_noise_density"), accN * 9.80665));
    // White noise alone has no +½ slope for 500 s to show: the random walks are not determined,
    // said so, and never written as 0.
    QVERIFY(!report.fit(0).kDetermined);
    for (const char* key : {"gyroscope_random_walk", "accelerometer_random_walk"})
        QVERIFY2(yamlLine(yaml, key).startsWith("null # ") && yamlLine(yaml, key).contains("not determined"),
                 qPrintable(yaml));
    QVERIFY2(run.err.contains("太短"), qPrintable(run.err));
    QVERIFY(csv.seek(0));
    QVERIFY(QString::fromLatin1(csv.readAll()).contains("\n# K,not determined,"));
    QVERIFY2(std::abs(gyroN / kGyroN - 1) < 0.05 && std::abs(accN / kAccN - 1) < 0.05, qPrintable(yaml));
}

void TstAnalyzeCli::psdHasTheWhiteNoiseLevel() {
    const QString out = m_dir.filePath("psd");
    const CliRun run = runCli({"analyze", "psd", m_file, "--out", out, "--segment", "4096"});
    QCOMPARE(run.exitCode, 0);
    QFile csv(out + "/psd.csv");
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromLatin1(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.first(), QString("freq_hz,gyro_x,gyro_y,gyro_z,acc_x,acc_y,acc_z"));
    QCOMPARE(rows.size(), 1 + 4096 / 2 + 1);
    QCOMPARE(rows.last().split(',')[0].toDouble(), 200.0);
    // One-sided density of white noise of density N (per √Hz, two-sided σ² = N²/τ0): 2N².
    double sum = 0;
    for (int k = 10; k < 2000; ++k)
        sum += rows[k + 1].split(',')[1].toDouble();
    const double level = sum / 1990;
    QVERIFY2(std::abs(level / (2 * kGyroN * kGyroN) - 1) < 0.03, qPrintable(QString::number(level)));
}

void TstAnalyzeCli::refusesWhatItCannotAnalyse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no kind") << QStringList{"analyze", "run.dat", "--out", "x"} << 2;
    QTest::newRow("no out") << QStringList{"analyze", "allan", "run.dat"} << 2;
    QTest::newRow("bad rate") << QStringList{"analyze", "allan", "run.dat", "--out", "x", "--rate", "0"} << 2;
    QTest::newRow("missing file") << QStringList{"analyze", "allan", "nothing.dat", "--out", "x"} << 1;
    QTest::newRow("no frames") << QStringList{"analyze", "psd", "empty.dat", "--out", "x"} << 1;
}

void TstAnalyzeCli::refusesWhatItCannotAnalyse() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFile empty(m_dir.filePath("empty.dat"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.write("not a recording");
    empty.close();
    for (QString& a : args)
        if (a.endsWith(".dat") || a == "x")
            a = m_dir.filePath(a);
    const CliRun run = runCli(args);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(!run.err.isEmpty());
}

void TstAnalyzeCli::saysWhatItCannotKnow_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");      // on standard error
    QTest::addColumn<QString>("yamlGyroN"); // how gyroscope_noise_density begins
    QTest::newRow("one NaN sample") << 0 << 0 << "gyro_x：跳过了 1 个非有限样本"
                                    << "0.000";
    QTest::newRow("an axis of NaN") << 1 << 1 << "无法拟合 gyro_z"
                                    << "null # ";
    QTest::newRow("a turning module") << 2 << 0 << "不是静止的"
                                      << "";
}

void TstAnalyzeCli::saysWhatItCannotKnow() {
    QFETCH(int, kind);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QFETCH(QString, yamlGyroN);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const QByteArray bytes = recording(20000, [&](int i, AhrsData& r) {
        if (kind == 0 && i == 500)
            r.gyroX = nan;
        if (kind == 1)
            r.gyroZ = nan;
        if (kind == 2)
            r.gyroY = float(40 * std::sin(i * kTau0 * 2));
    });
    const QString path = m_dir.filePath(QString("kind%1.dat").arg(kind));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const QString out = m_dir.filePath(QString("kind%1").arg(kind));
    const CliRun run = runCli({"analyze", "allan", path, "--out", out});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    QFile yamlFile(out + "/imu.yaml");
    QVERIFY(yamlFile.open(QIODevice::ReadOnly));
    const QString yaml = QString::fromUtf8(yamlFile.readAll());
    QVERIFY2(yamlLine(yaml, "gyroscope_noise_density").startsWith(yamlGyroN), qPrintable(yaml));
    QVERIFY2(!yaml.contains("nan"), qPrintable(yaml));
    QFile csv(out + "/allan.csv");
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(csv.readAll());
    QVERIFY2(!text.contains("nan"), qPrintable(text));
    if (kind == 2)
        QVERIFY2(text.contains(QRegularExpression("\n# B,not determined,not determined,not determined,")),
                 qPrintable(text));
}

QTEST_GUILESS_MAIN(TstAnalyzeCli)
#include "tst_analyzecli.moc"
