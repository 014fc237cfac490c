// Batch upgrade (mode 0) runs that do not go all the way, through the program's worker, engine
// and hubs against module-sim as a USB-CAN adapter: a module that never erases is left out
// while the others are upgraded, and the run ends as a failure naming it; a file name without
// "." after "#CRC" ends the run after a bus search that met more IDs than a run takes.

#include "core/firmwareimage.h"
#include "core/protocolids.h"
#include "support/servedlink.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QtTest>

namespace {

constexpr int kImageSize = 144; // whole cipher blocks, so the name's CRC is over the image itself
constexpr int kRunTimeoutMs = 200000;

SimOptions busOf(const QList<quint32>& ids) {
    SimOptions options;
    options.adapter = true;
    options.busIds = ids;
    return options;
}

} // namespace

class TestBatchUpgradeFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void moduleThatNeverErasesIsLeftOut();
    void nameWithoutDotAfterCrcAfterFullBus();

private:
    TestEnvironment m_environment;
};

void TestBatchUpgradeFaults::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    TestEnvironment::shortenPacing();
}

void TestBatchUpgradeFaults::moduleThatNeverErasesIsLeftOut() {
    SimOptions options = busOf({31, 32, 33});
    options.busEraseFailing = {32};
    UpgradeRig rig(options);
    QVERIFY(rig.open());
    rig.answerBatchConfirm(1);
    const QByteArray plain = UpgradeRig::plainImage(kImageSize);
    const quint32 crc = FirmwareImage::imageCrc(plain, FirmwareImage::kCrcToolFlashSize);
    rig.start(UpgradeMode::Batch, rig.writeFirmware(plain, QStringLiteral("imu#CRC%1.firmware").arg(crc)));
    QVERIFY(rig.waitForEnd(kRunTimeoutMs));

    const UpgradeReport last = rig.reports().last();
    QCOMPARE(last.text, QString("部分设备升级失败，未升级的总线ID：32"));
    QCOMPARE(last.status, quint32(UpgradeStatus::Failed));
    QVERIFY(!rig.anyText("升级成功"));
    QCOMPARE(last.finished, 2u);
    QCOMPARE(last.remaining, 1u);
    // Three attempts of an erase and its three repeats.
    int restarts = 0;
    for (const UpgradeReport& report : rig.reports())
        restarts += report.text == "擦除失败，重新开始" ? 1 : 0;
    QCOMPARE(restarts, 3);
    const SimAdapter& adapter = *rig.simulator().adapter();
    QCOMPARE(adapter.module(0).flash().left(plain.size()), plain);
    QCOMPARE(adapter.module(1).erases(), 0);
    QCOMPARE(adapter.module(1).flash(), QByteArray(adapter.module(1).flash().size(), char(0xFF)));
    QCOMPARE(adapter.module(2).flash().left(plain.size()), plain);
}

void TestBatchUpgradeFaults::nameWithoutDotAfterCrcAfterFullBus() {
    // Three modules and 126 further IDs: the 129th ID is one too many.
    SimOptions options = busOf({41, 42, 43});
    options.busExtraIds = 126;
    UpgradeRig rig(options);
    QVERIFY(rig.open());
    rig.answerBatchConfirm(1);
    rig.start(UpgradeMode::Batch,
              rig.writeFirmware(UpgradeRig::plainImage(kImageSize), "imu#CRC1234firmware"));
    QVERIFY(rig.waitForEnd(kRunTimeoutMs));

    QCOMPARE(rig.mostModulesFound(), 128u);
    const UpgradeReport last = rig.reports().last();
    QCOMPARE(last.status, quint32(UpgradeStatus::Failed));
    QCOMPARE(last.text, QString("文件名不对"));
    QCOMPARE(rig.simulator().adapter()->module(0).erases(), 0);
}

QTEST_MAIN(TestBatchUpgradeFaults)
#include "tst_batchupgradefaults.moc"
