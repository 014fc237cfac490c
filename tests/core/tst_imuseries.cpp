// The inertial samples of a recording: every intact frame read, to the file's very end, and a
// time base that holds across the counter's wrap and gaps, and starts a new segment where the
// stamps run backwards (the module restarted); samples beyond memory's share kept on disk;
// non-finite samples counted and left out; a file that is no recording refused at once.

#include "core/frames.h"
#include "core/imuseries.h"
#include "core/protocolids.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

QByteArray ahrsFrame(quint32 timeUs, float gyroX) {
    QByteArray payload(44, '\0');
    std::memcpy(payload.data(), &timeUs, 4);
    std::memcpy(payload.data() + 28, &gyroX, 4);
    return frames::buildDeviceFrame(DeviceMessage::AhrsData, payload);
}

} // namespace

class TestImuSeries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesToTheEndAreRead();
    void timeBase_data();
    void timeBase();
    void manySamplesReadBackAsAppended();
    void nonFiniteSamplesAreCountedAndLeftOut();
    void stillnessIsTold();
    void aFileThatIsNoRecordingIsRefused();
};

// A corrupted length near the end claims more bytes than the file has left; the frames it
// covers are still samples.
void TestImuSeries::framesToTheEndAreRead() {
    QByteArray file;
    for (quint32 i = 0; i < 5; ++i)
        file += ahrsFrame(1000 * i, float(i));
    QByteArray tooLong = ahrsFrame(5000, 5);
    tooLong[5] = char(0x20);
    file += tooLong;
    for (quint32 i = 6; i < 9; ++i)
        file += ahrsFrame(1000 * i, float(i));
    QTemporaryDir dir;
    const QString path = dir.filePath("run.dat");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    ImuSeries series;
    QString error;
    QVERIFY2(ImuSeries::readRecording(path, &series, &error), qPrintable(error));
    QCOMPARE(series.timeUs(), (std::vector<quint32>{0, 1000, 2000, 3000, 4000, 6000, 7000, 8000}));
    QCOMPARE(series.axis(ImuSeries::GyroX), (std::vector<float>{0, 1, 2, 3, 4, 6, 7, 8}));
}

void TestImuSeries::timeBase_data() {
    QTest::addColumn<QVector<quint32>>("stamps");
    QTest::addColumn<double>("period");
    QTest::addColumn<quint64>("gaps");
    QTest::addColumn<double>("duration");
    QTest::addColumn<quint64>("segments");

    QTest::newRow("one sample") << QVector<quint32>{7} << 0.0 << quint64(0) << 0.0 << quint64(1);
    QTest::newRow("regular") << QVector<quint32>{0, 2500, 5000, 7500} << 2500e-6 << quint64(0) << 7500e-6
                             << quint64(1);
    QTest::newRow("across the wrap") << QVector<quint32>{4294962296u, 4294964796u, 0, 2500} << 2500e-6
                                     << quint64(0) << 7500e-6 << quint64(1);
    QTest::newRow("a gap of three steps")
        << QVector<quint32>{0, 2500, 5000, 12500, 15000} << 2500e-6 << quint64(1) << 15000e-6 << quint64(1);
    // The module restarted: no 71.6 minutes of dead time, no gap, a new segment.
    QTest::newRow("restart") << QVector<quint32>{9000000, 9002500, 9005000, 0, 2500, 5000} << 2500e-6
                             << quint64(0) << 10000e-6 << quint64(2);
    QTest::newRow("running backwards")
        << QVector<quint32>{5000, 4000, 3000, 2000} << 0.0 << quint64(0) << 0.0 << quint64(4);
}

void TestImuSeries::timeBase() {
    QFETCH(QVector<quint32>, stamps);
    QFETCH(double, period);
    QFETCH(quint64, gaps);
    QFETCH(double, duration);
    QFETCH(quint64, segments);
    ImuSeries series;
    for (const quint32 stamp : stamps)
        series.append(stamp, {});
    QCOMPARE(series.samplePeriod(), period);
    QCOMPARE(series.gapCount(), gaps);
    QCOMPARE(series.durationSeconds(), duration);
    QCOMPARE(series.segmentCount(), segments);
}

// More samples than one block: the blocks that went to disk and the one in memory read back in
// order, every axis and the stamps.
void TestImuSeries::manySamplesReadBackAsAppended() {
    constexpr quint32 kCount = 150000;
    ImuSeries series;
    for (quint32 i = 0; i < kCount; ++i)
        series.append(i * 1000, {float(i), -float(i), 0.5f, 1.0f, 2.0f, float(i % 7)});
    QVERIFY(series.isIntact());
    QCOMPARE(series.size(), size_t(kCount));
    const std::vector<quint32> stamps = series.timeUs();
    const std::vector<float> gyroY = series.axis(ImuSeries::GyroY);
    const std::vector<float> accZ = series.finiteAxis(ImuSeries::AccZ);
    QCOMPARE(stamps.size(), size_t(kCount));
    QCOMPARE(gyroY.size(), size_t(kCount));
    QCOMPARE(accZ.size(), size_t(kCount));
    for (quint32 i = 0; i < kCount; ++i) {
        if (stamps[i] != i * 1000 || gyroY[i] != -float(i) || accZ[i] != float(i % 7))
            QFAIL(qPrintable(QString("sample %1 differs").arg(i)));
    }
    QCOMPARE(series.samplePeriod(), 1e-3);
}

void TestImuSeries::nonFiniteSamplesAreCountedAndLeftOut() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ImuSeries series;
    series.append(0, {0.1f, 0, 0, 0, 0, 1});
    series.append(1000, {nan, 0, 0, 0, -inf, 1});
    series.append(2000, {0.3f, 0, 0, 0, 0, 1});
    QCOMPARE(series.size(), size_t(3));
    QCOMPARE(series.nonFiniteCount(ImuSeries::GyroX), quint64(1));
    QCOMPARE(series.nonFiniteCount(ImuSeries::AccY), quint64(1));
    QCOMPARE(series.nonFiniteCount(ImuSeries::GyroY), quint64(0));
    QCOMPARE(series.finiteAxis(ImuSeries::GyroX), (std::vector<float>{0.1f, 0.3f}));
    QCOMPARE(series.axis(ImuSeries::GyroX).size(), size_t(3));
    QVERIFY(series.atRest());
}

void TestImuSeries::stillnessIsTold() {
    ImuSeries still, turning;
    for (int i = 0; i < 1000; ++i) {
        still.append(quint32(i) * 1000, {0.01f * float(i % 3), 0, 0, 0, 0, 1});
        turning.append(quint32(i) * 1000, {float(30 * std::sin(i / 50.0)), 0, 0, 0, 0, 1});
    }
    QVERIFY(still.atRest());
    QVERIFY(!turning.atRest());
}

// Megabytes without one intact frame: refused when the first 4 MiB have passed, whatever
// follows, with the reason.
void TestImuSeries::aFileThatIsNoRecordingIsRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.jpg");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    const QByteArray noise(1024 * 1024, char(0x5A));
    for (int i = 0; i < 6; ++i)
        out.write(noise);
    out.write(ahrsFrame(0, 1));
    out.close();
    ImuSeries series;
    QString error;
    QVERIFY(!ImuSeries::readRecording(path, &series, &error));
    QVERIFY2(error.contains("photo.jpg") && error.contains("不是记录文件"), qPrintable(error));
    QCOMPARE(series.size(), size_t(0));
}

QTEST_GUILESS_MAIN(TestImuSeries)
#include "tst_imuseries.moc"
