// ctest: can-bus
// dazirarav-cli's PCAN upgrade against the simulator's bootloader on the virtual CAN bus: with
// and without the identifier switch, and an image CRC in the file name that the module denies.

#include "core/firmwarecipher.h"
#include "core/firmwareimage.h"
#include "core/firmwarekey.h"
#include "support/clirun.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QtTest>

namespace {
constexpr int kRunTimeoutMs = 120000;
} // namespace

class TestCliPcanUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void upgrade_data();
    void upgrade();

private:
    TestEnvironment m_environment;
    QTemporaryDir m_dir;
};

void TestCliPcanUpgrade::initTestCase() {
    TestEnvironment::shortenPacing();
    QVERIFY(m_environment.isValid());
    QVERIFY(m_dir.isValid());
}

void TestCliPcanUpgrade::upgrade_data() {
    QTest::addColumn<QString>("canId");
    QTest::addColumn<quint32>("crcOffset"); // added to the image CRC in the file name
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("lastLine"); // stdout's on success, stderr's on failure
    QTest::addColumn<QStringList>("options");
    QTest::newRow("identifier 100") << "100" << 0u << 0 << "100 升级成功" << QStringList{};
    // The application answers only on its own identifier: its table cannot be saved first.
    QTest::newRow("identifier switch")
        << "0x18EA9926" << 0u << 0 << "100 升级成功" << QStringList{"--no-backup"};
    QTest::newRow("CRC in the name wrong") << "100" << 1u << 1 << "校验失败，请重新升级" << QStringList{};
}

void TestCliPcanUpgrade::upgrade() {
    QFETCH(QString, canId);
    QFETCH(quint32, crcOffset);
    QFETCH(int, exitCode);
    QFETCH(QString, lastLine);
    QFETCH(QStringList, options);

    const QByteArray plain = UpgradeRig::plainImage(1024);
    const quint32 crc = FirmwareImage::imageCrc(plain, FirmwareImage::kCrcToolFlashSize) + crcOffset;
    const QString firmware = m_dir.filePath(QStringLiteral("imu#CRC%1.firmware").arg(crc));
    QFile file(firmware);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(FirmwareCipher::encipher(plain, FirmwareKey::current()));
    file.close();

    SimulatorProcess sim(QStringList{"--can", "--no-stream"});
    QVERIFY(sim.start());
    QTemporaryDir backups;
    const CliRun run =
        runCli(QStringList{"upgrade", "--mode", "pcan", "--backup-dir", backups.path()} + options +
                   QStringList{firmware, "--can", "0x51", "--id", canId, "--plugin", "virtualcan"},
               kRunTimeoutMs);
    QCOMPARE(run.exitCode, exitCode);
    const QStringList out = run.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(!out.isEmpty());
    for (const QString& line : out)
        QVERIFY2(QRegularExpression("^\\d{1,3} ").match(line).hasMatch(), qPrintable(line));
    QVERIFY(out.contains("99 升级中..."));
    if (exitCode == 0)
        QCOMPARE(out.last(), lastLine);
    else
        QCOMPARE(run.err.split('\n', Qt::SkipEmptyParts).last(), lastLine);
}

QTEST_MAIN(TestCliPcanUpgrade)
#include "tst_clipcanupgrade.moc"
