// The compatibility upgrade (mode 2) through the program's worker, engine and hubs against the
// simulator's v1 bootloader and its raw dialogue.

#include "core/protocolids.h"
#include "support/servedlink.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QtTest>

namespace {

// The image size that neverSyncingFails uses and that the plain-image rows build on.
constexpr int kImageSize = 2048;

// Gives the simulator the v1 bootloader, the one that the compatible mode's raw dialogue talks to.
SimOptions v1Options() {
    SimOptions options;
    options.bootloader = SimOptions::Bootloader::V1;
    return options;
}

} // namespace

class TestCompatUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void leavesThePlainImage_data();
    void leavesThePlainImage();
    void neverSyncingFails();
    void cancelBeforeABlockFails();

private:
    TestEnvironment m_environment;
};

// Runs before each test slot, so every rig starts from a reset process state and served link, with
// shortened pacing.
void TestCompatUpgrade::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    TestEnvironment::shortenPacing();
}

void TestCompatUpgrade::leavesThePlainImage_data() {
    QTest::addColumn<int>("withheldAcks");
    QTest::addColumn<int>("size");
    QTest::newRow("whole blocks") << 0 << kImageSize;
    // 2048 + 48 = 2096 bytes leave a last block shorter than the others, and the simulator holds
    // back one block acknowledgement, which the upgrade must get past.
    QTest::newRow("short last block, a withheld acknowledgement") << 1 << kImageSize + 48;
}

void TestCompatUpgrade::leavesThePlainImage() {
    QFETCH(int, withheldAcks);
    QFETCH(int, size);
    SimOptions options = v1Options();
    options.withheldBlockAcks = withheldAcks;
    UpgradeRig rig(options);
    QVERIFY(rig.open());
    const QByteArray plain = UpgradeRig::plainImage(size);
    // Compatible mode is given the plain image as written by writeFirmware, with no ciphering done
    // on the test's side.
    rig.start(UpgradeMode::Compatible, rig.writeFirmware(plain));
    QVERIFY(rig.waitForEnd());
    const UpgradeReport last = rig.reports().last();
    QCOMPARE(last.progress, 100u);
    QCOMPARE(last.text, QString("升级成功"));
    QVERIFY(rig.anyText("v1 bootloader同步成功"));
    const QByteArray& flash = rig.simulator().bootloader().flash();
    // The flash holds the image byte for byte, so the module receives the plain image as it was
    // sent.
    QCOMPARE(flash.left(size), plain);
    // The rest of the flash stays 0xFF, so nothing is written past the image, even when the last
    // block is short.
    QCOMPARE(flash.mid(size), QByteArray(flash.size() - size, char(0xFF)));
    // The sync is preceded by exactly 134 zero bytes.
    QCOMPARE(rig.simulator().bootloader().zerosBeforeLastSync(), 134);
}

void TestCompatUpgrade::neverSyncingFails() {
    SimOptions options = v1Options();
    options.neverSync = true;
    UpgradeRig rig(options);
    QVERIFY(rig.open());
    rig.start(UpgradeMode::Compatible, rig.writeFirmware(UpgradeRig::plainImage(kImageSize)));
    QVERIFY(rig.waitForEnd());
    QVERIFY(rig.anyText("v1 bootloader同步无响应"));
    QCOMPARE(rig.reports().last().status, quint32(UpgradeStatus::Failed));
    // The 134 zero bytes are still sent before the sync attempt even when the bootloader never
    // answers.
    QCOMPARE(rig.simulator().bootloader().zerosBeforeLastSync(), 134);
}

void TestCompatUpgrade::cancelBeforeABlockFails() {
    UpgradeRig rig(v1Options());
    QVERIFY(rig.open());
    // 16 × 2048 = 32768 bytes give the transfer enough blocks that the cancel can arrive in the
    // middle of it.
    rig.start(UpgradeMode::Compatible, rig.writeFirmware(UpgradeRig::plainImage(16 * kImageSize)));
    // The test waits up to 60 s for the transferring message, so the cancel lands during the
    // transfer and not before it starts.
    QVERIFY(PageMessageLog::waitFor([&rig] { return rig.anyText("正在升级..."); }, 60000));
    rig.cancel();
    QVERIFY(rig.waitForEnd());
    // The raw dialogue ends a cancelled transfer as a failure, not as a cancel.
    const UpgradeReport last = rig.reports().last();
    QCOMPARE(last.status, quint32(UpgradeStatus::Failed));
    QVERIFY(!rig.anyText("升级成功"));
}

QTEST_MAIN(TestCompatUpgrade)
#include "tst_compatupgrade.moc"
