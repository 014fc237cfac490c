// The serial upgrade (mode 1) through the program's worker, engine and hubs against the
// simulator's v2 bootloader: the flash it leaves, and each fault the bootloader can show.

#include "core/appstate.h"
#include "core/protocolids.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QtTest>

namespace {

constexpr int kImageSize = 2048;

bool flashHolds(const ModuleSimulator& sim, const QByteArray& plain) {
    const QByteArray& flash = sim.bootloader().flash();
    return flash.left(plain.size()) == plain &&
           flash.mid(plain.size()) == QByteArray(flash.size() - plain.size(), char(0xFF));
}

} // namespace

class TestSerialUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void leavesThePlainImage_data();
    void leavesThePlainImage();
    void wrongCrcFails();
    void sImageRefusedAfterAnnouncement();
    void eraseFailuresRetryTheAttempt();
    void cancelMidTransfer();

private:
    TestEnvironment m_environment;
};

void TestSerialUpgrade::init() {
    TestEnvironment::resetProcessState();
}

void TestSerialUpgrade::leavesThePlainImage_data() {
    QTest::addColumn<QByteArray>("uploader");
    QTest::addColumn<int>("byte5");
    QTest::addColumn<int>("byte6");
    QTest::addColumn<int>("withheldAcks");
    QTest::newRow("HC32") << QByteArray("HC32") << 0 << 1 << 0;
    QTest::newRow("GD32 over an H image") << QByteArray("GD32") << 0 << 1 << 0;
    QTest::newRow("AT32") << QByteArray("AT32") << 0x82 << 0 << 0;
    QTest::newRow("ATUU") << QByteArray("ATUU") << 0x92 << 0 << 0;
    QTest::newRow("a withheld acknowledgement is resent") << QByteArray("HC32") << 0 << 1 << 1;
}

void TestSerialUpgrade::leavesThePlainImage() {
    QFETCH(QByteArray, uploader);
    QFETCH(int, byte5);
    QFETCH(int, byte6);
    QFETCH(int, withheldAcks);
    SimOptions options;
    options.uploaderType = uploader;
    options.withheldBlockAcks = withheldAcks;
    UpgradeRig rig(options);
    QVERIFY(rig.open());
    QSignalSpy bootloader(&rig.simulator(), &ModuleSimulator::bootloaderActive);
    const QByteArray plain = UpgradeRig::plainImage(kImageSize, quint8(byte5), quint8(byte6));
    rig.start(UpgradeMode::Serial, rig.writeFirmware(plain));
    QVERIFY(rig.waitForEnd());

    const QList<UpgradeReport> reports = rig.reports();
    QCOMPARE(reports.last().progress, 100u);
    QCOMPARE(reports.last().text, QString("升级成功"));
    QCOMPARE(reports.last().finished, 1u);
    QCOMPARE(reports.last().remaining, 0u);
    for (const UpgradeReport& report : reports)
        QCOMPARE(report.status, quint32(UpgradeStatus::Running));
    QVERIFY(rig.anyText("检测到固件对应类型：H"));
    // The bootloader opens its dialogue only after the magic of its own type.
    QVERIFY(rig.anyText("v2 bootloader同步成功"));
    QVERIFY(flashHolds(rig.simulator(), plain));
    // Rebooted: the module is back in its application.
    QTRY_COMPARE_WITH_TIMEOUT(bootloader.count(), 2, 5000);
    QCOMPARE(bootloader.at(0).at(0).toBool(), true);
    QCOMPARE(bootloader.at(1).at(0).toBool(), false);
}

void TestSerialUpgrade::wrongCrcFails() {
    SimOptions options;
    options.wrongCrc = true;
    UpgradeRig rig(options);
    QVERIFY(rig.open());
    rig.start(UpgradeMode::Serial, rig.writeFirmware(UpgradeRig::plainImage(kImageSize)));
    QVERIFY(rig.waitForEnd());
    const UpgradeReport last = rig.reports().last();
    QCOMPARE(last.status, quint32(UpgradeStatus::Failed));
    QCOMPARE(last.text, QString("校验失败，请重新升级"));
    QVERIFY(!rig.anyText("升级成功"));
    for (const UpgradeReport& report : rig.reports())
        QVERIFY(report.progress < 100);
}

void TestSerialUpgrade::sImageRefusedAfterAnnouncement() {
    UpgradeRig rig;
    QVERIFY(rig.open());
    rig.start(UpgradeMode::Serial, rig.writeFirmware(UpgradeRig::plainImage(kImageSize, 0, 4)));
    QVERIFY(rig.waitForEnd());
    QVERIFY(rig.anyText("检测到固件对应类型：S"));
    QVERIFY(rig.anyText("bl与固件版本不匹配"));
    QCOMPARE(rig.reports().last().status, quint32(UpgradeStatus::Failed));
    QCOMPARE(rig.simulator().bootloader().erases(), 0);
}

void TestSerialUpgrade::eraseFailuresRetryTheAttempt() {
    // An attempt erases once and repeats three times; the fourth failure ends the attempt.
    SimOptions options;
    options.eraseFailures = 4;
    UpgradeRig rig(options);
    QVERIFY(rig.open());
    const QByteArray plain = UpgradeRig::plainImage(kImageSize);
    rig.start(UpgradeMode::Serial, rig.writeFirmware(plain));
    QVERIFY(rig.waitForEnd());
    QVERIFY(rig.anyText("擦除失败，正在重新升级"));
    QCOMPARE(rig.reports().last().text, QString("升级成功"));
    QCOMPARE(rig.simulator().bootloader().erases(), 1);
    QVERIFY(flashHolds(rig.simulator(), plain));
}

void TestSerialUpgrade::cancelMidTransfer() {
    UpgradeRig rig;
    QVERIFY(rig.open());
    rig.start(UpgradeMode::Serial, rig.writeFirmware(UpgradeRig::plainImage(8 * kImageSize)));
    QVERIFY(PageMessageLog::waitFor([&rig] { return rig.anyText("正在升级..."); }, 60000));
    g_upgradeCancel = true;
    QVERIFY(rig.waitForEnd());
    const UpgradeReport last = rig.reports().last();
    QCOMPARE(last.status, quint32(UpgradeStatus::Cancelled));
    QVERIFY(last.progress < 99);
    QVERIFY(!rig.anyText("升级成功"));
}

QTEST_MAIN(TestSerialUpgrade)
#include "tst_serialupgrade.moc"
