// The serial upgrade (mode 1) through the program's worker, engine and hubs against the
// simulator's v2 bootloader: the flash it leaves, each fault the bootloader can show, files
// that are no image, a link that fails or was never open, outside writes during a run, and
// the link listening again after every ending.

#include "core/protocolids.h"
#include "link/linkworker.h"
#include "link/senddatahandlemanager.h"
#include "support/servedlink.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QFile>

#include <QtTest>

namespace {

// Image size in bytes for most cases. The cancel and unplug cases use eight times this (16384
// bytes) and the outside-writes case four times (8192), so the transfer lasts long enough to act
// on mid-run.
constexpr int kImageSize = 2048;

// True only when the flash starts with the plain image byte for byte and every later byte is 0xFF.
// So data left past the image's end fails the check. For example, a 4096-byte flash holding a
// 2048-byte image needs its last 2048 bytes at 0xFF. If the flash is shorter than the image, the
// first comparison fails and the && stops before the negative-length fill is built.
bool flashHolds(const ModuleSimulator& sim, const QByteArray& plain) {
    const QByteArray& flash = sim.bootloader().flash();
    return flash.left(plain.size()) == plain &&
           flash.mid(plain.size()) == QByteArray(flash.size() - plain.size(), char(0xFF));
}

} // namespace

// Qt Test class. Each private slot is a test function, and each _data slot supplies the rows for
// the slot of the same name without that suffix.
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
    void noImageIsRefusedBeforeErasing_data();
    void noImageIsRefusedBeforeErasing();
    void failuresCarryTheirCause_data();
    void failuresCarryTheirCause();
    void linkListensAgainAfterTheRun_data();
    void linkListensAgainAfterTheRun();
    void pulledAdapterEndsTheRun();
    void refusedWithoutItsLink_data();
    void refusedWithoutItsLink();
    void outsideWritesWaitForTheEnd();
    void lateSyncAnswersDoNotAnswerTheErase();

private:
    // Constructed with the test object and kept for every test function. The per-test reset goes
    // through the static calls in init instead.
    TestEnvironment m_environment;
};

// Runs before each test function, so every case starts from reset process state, a reset served
// link and shortened pacing. lateSyncAnswersDoNotAnswerTheErase switches back to full-length
// pacing after this.
void TestSerialUpgrade::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    TestEnvironment::shortenPacing();
}

// Columns: the simulated bootloader's uploader type, header bytes 5 and 6 given to plainImage, and
// how many block acknowledgements the simulator withholds. The GD32 row uses the same header bytes
// as the HC32 row.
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
    // The spy is made before start, so it records only the bootloader entry and exit caused by
    // this run.
    QSignalSpy bootloader(&rig.simulator(), &ModuleSimulator::bootloaderActive);
    const QByteArray plain = UpgradeRig::plainImage(kImageSize, quint8(byte5), quint8(byte6));
    rig.start(UpgradeMode::Serial, rig.writeFirmware(plain));
    QVERIFY(rig.waitForEnd());

    // Every report, the last included, carries Running. Success is told by progress 100, the
    // success text, finished 1 and remaining 0, not by a separate status value.
    const QList<UpgradeReport> reports = rig.reports();
    QCOMPARE(reports.last().progress, 100u);
    QCOMPARE(reports.last().text, QString("升级成功"));
    QCOMPARE(reports.last().finished, 1u);
    QCOMPARE(reports.last().remaining, 0u);
    for (const UpgradeReport& report : reports)
        QCOMPARE(report.status, quint32(UpgradeStatus::Running));
    // Checked for every row, including the AT32 and ATUU rows whose header bytes differ.
    QVERIFY(rig.anyText("检测到固件对应类型：H"));
    // The bootloader opens its dialogue only after the magic of its own type.
    QVERIFY(rig.anyText("v2 bootloader同步成功"));
    QVERIFY(flashHolds(rig.simulator(), plain));
    // Rebooted: the module is back in its application.
    QTRY_COMPARE_WITH_TIMEOUT(bootloader.count(), 2, 5000);
    QCOMPARE(bootloader.at(0).at(0).toBool(), true);
    QCOMPARE(bootloader.at(1).at(0).toBool(), false);
}

// The simulator answers with a wrong CRC. The run must end Failed with the checksum text, and the
// loop proves no report ever reached progress 100.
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

// Header byte 6 of 4 gets the image announced as type S. The run then fails with the mismatch
// text, and erases() staying 0 shows the refusal came before any erase.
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
    // Four failures use up the first attempt's erase and its three repeats. The retry text
    // appears, and the next attempt's erase succeeds, ending with erases() at 1 and the image in
    // flash.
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

// Waits up to 60 s for the in-progress text, then cancels. The run must end Cancelled with
// progress still below 99 and no success text.
void TestSerialUpgrade::cancelMidTransfer() {
    UpgradeRig rig;
    QVERIFY(rig.open());
    rig.start(UpgradeMode::Serial, rig.writeFirmware(UpgradeRig::plainImage(8 * kImageSize)));
    QVERIFY(PageMessageLog::waitFor([&rig] { return rig.anyText("正在升级..."); }, 60000));
    rig.cancel();
    QVERIFY(rig.waitForEnd());
    const UpgradeReport last = rig.reports().last();
    QCOMPARE(last.status, quint32(UpgradeStatus::Cancelled));
    QVERIFY(last.progress < 99);
    QVERIFY(!rig.anyText("升级成功"));
}

// Each cause is run in both serial and compatible mode. Size 0 gives an empty file, 8 is shorter
// than the 16-byte header, and 40 passes the header but 40 is not a multiple of 16.
void TestSerialUpgrade::noImageIsRefusedBeforeErasing_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("size"); // of the stored file
    QTest::addColumn<QString>("cause");
    for (const int mode : {int(UpgradeMode::Serial), int(UpgradeMode::Compatible)}) {
        // The mode prefix keeps row names unique across the two passes of the loop.
        const QByteArray name = mode == UpgradeMode::Serial ? "serial, " : "compat, ";
        QTest::newRow(name + "empty") << mode << 0 << "固件文件为空";
        QTest::newRow(name + "shorter than the header") << mode << 8 << "固件文件不完整：短于16字节的文件头";
        QTest::newRow(name + "not whole cipher blocks")
            << mode << 40 << "固件文件不完整：长度不是16字节的整数倍";
    }
}

void TestSerialUpgrade::noImageIsRefusedBeforeErasing() {
    QFETCH(int, mode);
    QFETCH(int, size);
    QFETCH(QString, cause);
    SimOptions options;
    // Compatible mode is run against the V1 bootloader.
    if (mode == UpgradeMode::Compatible)
        options.bootloader = SimOptions::Bootloader::V1;
    UpgradeRig rig(options);
    QVERIFY(rig.open());
    QSignalSpy bootloader(&rig.simulator(), &ModuleSimulator::bootloaderActive);
    // writeFirmware is used only to obtain a path named empty.firmware. The file is then rewritten
    // with size bytes of 0x5A, so it holds no plain image.
    const QString path = rig.writeFirmware(QByteArray(), "empty.firmware");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, '\x5A'));
    file.close();
    rig.start(quint32(mode), path);
    QVERIFY(rig.waitForEnd());
    QCOMPARE(rig.reports().last().status, quint32(UpgradeStatus::Failed));
    QCOMPARE(rig.reports().last().text, cause);
    QVERIFY(!rig.anyText("升级成功"));
    // The module never left its application: nothing was erased.
    QCOMPARE(bootloader.count(), 0);
    QCOMPARE(rig.simulator().bootloader().erases(), 0);
}

// Every row must end Failed. The last report keeps the erase-retry text even when no further
// attempt follows it.
void TestSerialUpgrade::failuresCarryTheirCause_data() {
    QTest::addColumn<int>("eraseFailures");
    QTest::addColumn<int>("byte6");
    QTest::addColumn<QString>("cause");
    // Three attempts of an erase and its three repeats.
    QTest::newRow("every erase fails") << 12 << 1 << "擦除失败，正在重新升级";
    QTest::newRow("S image after an announcement") << 0 << 4 << "bl与固件版本不匹配";
}

void TestSerialUpgrade::failuresCarryTheirCause() {
    QFETCH(int, eraseFailures);
    QFETCH(int, byte6);
    QFETCH(QString, cause);
    SimOptions options;
    options.eraseFailures = eraseFailures;
    UpgradeRig rig(options);
    QVERIFY(rig.open());
    rig.start(UpgradeMode::Serial, rig.writeFirmware(UpgradeRig::plainImage(kImageSize, 0, quint8(byte6))));
    QVERIFY(rig.waitForEnd());
    const UpgradeReport last = rig.reports().last();
    QCOMPARE(last.status, quint32(UpgradeStatus::Failed));
    QCOMPARE(last.text, cause);
}

// A successful upgrade ends on Running, since success keeps that status.
void TestSerialUpgrade::linkListensAgainAfterTheRun_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("status");
    QTest::newRow("upgraded") << "upgraded" << int(UpgradeStatus::Running);
    QTest::newRow("failed") << "failed" << int(UpgradeStatus::Failed);
    QTest::newRow("cancelled") << "cancelled" << int(UpgradeStatus::Cancelled);
}

void TestSerialUpgrade::linkListensAgainAfterTheRun() {
    QFETCH(QString, ending);
    QFETCH(int, status);
    UpgradeRig rig;
    QVERIFY(rig.open());
    QByteArray plain = UpgradeRig::plainImage(kImageSize);
    if (ending == "failed")
        plain.clear(); // refused after the readers were detached
    const QString path = rig.writeFirmware(plain);
    // Cancelled before the first entry frame: the module stays in its application.
    const auto run = std::make_shared<FlashControl>();
    if (ending == "cancelled")
        run->cancel();
    rig.start(UpgradeMode::Serial, path, 115200, run);
    QVERIFY(rig.waitForEnd());
    QCOMPARE(int(rig.reports().last().status), status);

    // Only messages logged after the run ended are counted. Messages heard before or during the
    // run cannot satisfy the waits below.
    const int seen = rig.log().messages.size();
    auto heardSinceEnd = [&rig, seen](int id) {
        for (int i = seen; i < rig.log().messages.size(); ++i) {
            if (rig.log().messages[i].id == id)
                return true;
        }
        return false;
    };
    // An AHRS record and a version message must each arrive within 10 s after the ending, showing
    // the link is listening again.
    QVERIFY(PageMessageLog::waitFor([&] { return heardSinceEnd(PageMessage::AhrsRecord); }, 10000));
    QVERIFY(PageMessageLog::waitFor([&] { return heardSinceEnd(PageMessage::Version); }, 10000));
}

void TestSerialUpgrade::pulledAdapterEndsTheRun() {
    UpgradeRig rig;
    QVERIFY(rig.open());
    rig.start(UpgradeMode::Serial, rig.writeFirmware(UpgradeRig::plainImage(8 * kImageSize)));
    QVERIFY(PageMessageLog::waitFor([&rig] { return rig.anyText("正在升级..."); }, 60000));
    // The serial adapter is pulled while blocks are being sent.
    rig.simulator().unplugSerial();
    // Bounded by the test's patience, not by the hour-long sync patience.
    QVERIFY(rig.waitForEnd(20000));
    const UpgradeReport last = rig.reports().last();
    QCOMPARE(last.status, quint32(UpgradeStatus::Failed));
    // QVERIFY2 prints the actual text if it does not start with the serial-port prefix.
    QVERIFY2(last.text.startsWith("串口"), qPrintable(last.text));
    QVERIFY(!rig.anyText("升级成功"));
}

void TestSerialUpgrade::refusedWithoutItsLink_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("closePort");
    QTest::addColumn<QString>("cause");
    // closePort says whether the port is closed again after opening. The PCAN row leaves the
    // serial port open but has no CAN link, so it is refused for its own link.
    QTest::newRow("serial on a closed port") << int(UpgradeMode::Serial) << true << "串口未打开，无法升级";
    QTest::newRow("batch on a closed port") << int(UpgradeMode::Batch) << true << "串口未打开，无法升级";
    QTest::newRow("PCAN without a CAN link") << int(UpgradeMode::Pcan) << false << "PCAN未连接，无法升级";
}

void TestSerialUpgrade::refusedWithoutItsLink() {
    QFETCH(int, mode);
    QFETCH(bool, closePort);
    QFETCH(QString, cause);
    UpgradeRig rig;
    QVERIFY(rig.open());
    if (closePort)
        QVERIFY(rig.closePort());
    rig.start(quint32(mode), rig.writeFirmware(UpgradeRig::plainImage(kImageSize), "imu#CRC1.firmware"));
    QVERIFY(rig.waitForEnd(10000));
    // A refusal yields exactly one report, with no progress report before it, within the 10 s
    // bound.
    QCOMPARE(rig.reports().size(), 1);
    QCOMPARE(rig.reports().last().status, quint32(UpgradeStatus::Failed));
    QCOMPARE(rig.reports().last().text, cause);
}

void TestSerialUpgrade::outsideWritesWaitForTheEnd() {
    UpgradeRig rig;
    QVERIFY(rig.open());
    // Collects every byte the simulator receives on serial while running is true. running is
    // cleared only after the run ends, so duringRun holds just the bytes sent during the upgrade.
    QByteArray duringRun;
    bool running = true;
    QObject::connect(&rig.simulator(), &ModuleSimulator::serialBytesReceived, &rig.simulator(),
                     [&](const QByteArray& bytes) {
                         if (running)
                             duringRun += bytes;
                     });
    const QByteArray plain = UpgradeRig::plainImage(4 * kImageSize);
    rig.start(UpgradeMode::Serial, rig.writeFirmware(plain));
    QVERIFY(PageMessageLog::waitFor([&rig] { return rig.anyText("正在升级..."); }, 60000));
    // The assistant's send (a hub signal to the worker) and a page's raw command.
    LinkWorker* worker = rig.worker();
    // Queued, so the send goes through the worker's event queue like the hub's signal rather than
    // as a direct call.
    QMetaObject::invokeMethod(
        worker, [worker] { worker->slot_send_data(QByteArray("OUTSIDE-BYTES")); }, Qt::QueuedConnection);
    // A page's raw command takes the other path, through the SendDataHandleManager singleton's
    // signal.
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::SendBytes,
                                                                     QByteArray("PAGE-BYTES"), QVariant());
    QVERIFY(rig.waitForEnd());
    running = false;
    QCOMPARE(rig.reports().last().text, QString("升级成功"));
    // Neither outside payload reached the simulator while the run was going, and the upgrade still
    // succeeded with the exact image.
    QVERIFY(!duringRun.contains("OUTSIDE-BYTES"));
    QVERIFY(!duringRun.contains("PAGE-BYTES"));
    QVERIFY(flashHolds(rig.simulator(), plain));
}

void TestSerialUpgrade::lateSyncAnswersDoNotAnswerTheErase() {
    // At the dialogue's own pace: the sync answers come 100 ms apart, the erase is answered
    // 2.5 s after its command (past the 2 s pause after it), and the first erase fails. The
    // sync answers still arriving must not pass for the erase's success.
    TestEnvironment::fullLengthPacing();
    SimOptions options;
    // Sync answers 100 ms apart, the erase answered after 2500 ms, and only the first erase fails.
    options.syncReplySpacingMs = 100;
    options.eraseMs = 2500;
    options.eraseFailures = 1;
    UpgradeRig rig(options);
    QVERIFY(rig.open());
    const QByteArray plain = UpgradeRig::plainImage(kImageSize);
    rig.start(UpgradeMode::Serial, rig.writeFirmware(plain));
    QVERIFY(rig.waitForEnd());
    QCOMPARE(rig.reports().last().text, QString("升级成功"));
    // The failed erase was repeated: the image went onto an erased flash.
    QCOMPARE(rig.simulator().bootloader().erases(), 1);
    QVERIFY(flashHolds(rig.simulator(), plain));
}

QTEST_MAIN(TestSerialUpgrade)
#include "tst_serialupgrade.moc"
