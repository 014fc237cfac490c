// dazirarav-cli against module-sim as a USB-CAN adapter: `upgrade --mode batch` with a module
// left out and with a module count that does not match, and `adapter-bitrate`.

#include "core/firmwarecipher.h"
#include "core/firmwareimage.h"
#include "core/firmwarekey.h"
#include "support/clirun.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QtTest>

namespace {

// Limit for each batch run in milliseconds.
constexpr int kRunTimeoutMs = 200000;

} // namespace

class TestCliBatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void batch_data();
    void batch();
    void adapterBitrate();

private:
    TestEnvironment m_environment;
    QTemporaryDir m_dir;
    QString m_firmware;
};

// The firmware file's name carries the CRC of the plain image, computed over the tool's flash
// size, and the file holds that image enciphered with the current key. Both rows reuse this file.
void TestCliBatch::initTestCase() {
    TestEnvironment::shortenPacing();
    QVERIFY(m_dir.isValid());
    const QByteArray plain = UpgradeRig::plainImage(160);
    const quint32 crc = FirmwareImage::imageCrc(plain, FirmwareImage::kCrcToolFlashSize);
    QFile file(m_dir.filePath(QStringLiteral("imu#CRC%1.firmware").arg(crc)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(FirmwareCipher::encipher(plain, FirmwareKey::current()));
    m_firmware = file.fileName();
}

void TestCliBatch::batch_data() {
    QTest::addColumn<QStringList>("expect");
    QTest::addColumn<QStringList>("modules"); // the lines after the reports
    QTest::addColumn<QString>("errorLine");
    QTest::newRow("a module left out")
        << QStringList{"--expect", "2"} << QStringList{"51 upgraded", "52 not upgraded"} << "模块 52 未升级";
    QTest::newRow("count does not match")
        << QStringList{"--expect", "3"} << QStringList{"51 not upgraded", "52 not upgraded"}
        << "设备数量不符: expected 3, found 2";
}

// The simulator acts as a serial USB-CAN adapter with modules on bus IDs 51 and 52, and erasing
// module 52 fails.
void TestCliBatch::batch() {
    QFETCH(QStringList, expect);
    QFETCH(QStringList, modules);
    QFETCH(QString, errorLine);
    SimulatorProcess sim({"--serial", "--adapter", "--bus-ids", "51,52", "--bus-erase-failing", "52"});
    QVERIFY(sim.start());
    const CliRun run = runCli(QStringList{"upgrade", "--mode", "batch"} + expect +
                                  QStringList{m_firmware, "--serial", sim.serialPath()},
                              kRunTimeoutMs);
    QCOMPARE(run.exitCode, 1);
    const QStringList out = run.out.split('\n', Qt::SkipEmptyParts);
    // Only the tail of stdout is compared: its last modules.size() lines give one result per
    // module.
    QCOMPARE(out.mid(out.size() - modules.size()), modules);
    const QStringList err = run.err.split('\n', Qt::SkipEmptyParts);
    QVERIFY2(err.contains(errorLine), qPrintable(run.err));
    // Module 52 is reported as not upgraded in both rows.
    QVERIFY(err.contains("模块 52 未升级"));
    // A run that left a module out is no success, and says which module; only the run that
    // went on flashed anything.
    QVERIFY(!out.contains("100 升级成功"));
    // With --expect 2 the count matches, so the run flashes, prints its progress line and ends
    // with a summary naming 52. With --expect 3 the mismatch stops the run before flashing, so
    // neither line appears.
    QCOMPARE(err.contains("部分设备升级失败，未升级的总线ID：52"), expect.last() == "2");
    QCOMPARE(run.out.contains("正在升级..."), expect.last() == "2");
}

void TestCliBatch::adapterBitrate() {
    // The simulated adapter starts at 500000.
    SimulatorProcess sim({"--serial", "--adapter", "--adapter-bitrate", "500000"});
    QVERIFY(sim.start());
    CliRun run = runCli({"adapter-bitrate", "250000", "--serial", sim.serialPath()}, 60000);
    QCOMPARE(run.exitCode, 0);
    // The first run changes 500000 to 250000, so the already-set message is absent and the last
    // line reports leaving the setting mode.
    QVERIFY(!run.out.contains("当前波特率不用重新设置"));
    QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts).last(), QString("退出CAN设置模式成功"));
    // The adapter kept it: the second run finds it set.
    run = runCli({"adapter-bitrate", "250000", "--serial", sim.serialPath()}, 60000);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("当前波特率不用重新设置"));
    // A rate that is not a number is refused with exit 2.
    QCOMPARE(runCli({"adapter-bitrate", "fast", "--serial", sim.serialPath()}).exitCode, 2);
}

QTEST_MAIN(TestCliBatch)
#include "tst_clibatch.moc"
