// The inertial samples of a recording: every intact frame read, to the file's very end, and a
// time base that holds across the counter's wrap, gaps and stamps that run backwards.

#include "core/frames.h"
#include "core/imuseries.h"
#include "core/protocolids.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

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

    QTest::newRow("one sample") << QVector<quint32>{7} << 0.0 << quint64(0) << 0.0;
    QTest::newRow("regular") << QVector<quint32>{0, 2500, 5000, 7500} << 2500e-6 << quint64(0) << 7500e-6;
    QTest::newRow("across the wrap") << QVector<quint32>{4294962296u, 4294964796u, 0, 2500} << 2500e-6
                                     << quint64(0) << 7500e-6;
    QTest::newRow("a gap of three steps")
        << QVector<quint32>{0, 2500, 5000, 12500, 15000} << 2500e-6 << quint64(1) << 15000e-6;
    // Backwards by 1 ms a step is forwards by 2^32 − 1000 µs: one regular step, no gaps.
    QTest::newRow("running backwards")
        << QVector<quint32>{5000, 4000, 3000, 2000} << 4294966296e-6 << quint64(0) << 3 * 4294966296e-6;
}

void TestImuSeries::timeBase() {
    QFETCH(QVector<quint32>, stamps);
    QFETCH(double, period);
    QFETCH(quint64, gaps);
    QFETCH(double, duration);
    ImuSeries series;
    for (const quint32 stamp : stamps)
        series.append(stamp, {});
    QCOMPARE(series.samplePeriod(), period);
    QCOMPARE(series.gapCount(), gaps);
    QCOMPARE(series.durationSeconds(), duration);
}

QTEST_GUILESS_MAIN(TestImuSeries)
#include "tst_imuseries.moc"
