// ctest: can-bus
// The flash run's one policy over every link, against module-sim: a module whose image CRC
// differs ends the run as failed after a single write, and a cancel during the transfer ends it
// as cancelled, whether the module is on the serial port, behind the USB-CAN adapter on it, or
// on a CAN channel.

#include "app/pcanwidget.h"
#include "core/firmwareimage.h"
#include "core/protocolids.h"
#include "link/canadapter.h"
#include "link/modulelink.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "modulesimulator.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

constexpr int kTimeoutMs = 10000;
constexpr int kRunTimeoutMs = 150000;
constexpr int kImageSize = 4096; // long enough to be cancelled between its blocks
constexpr quint32 kBusId = 51;

QString crcName(quint32 crc) {
    return QStringLiteral("imu#CRC%1.firmware").arg(crc);
}

} // namespace

class TestFlashPolicy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void endings_data();
    void endings();

private:
    TestEnvironment m_environment;
};

void TestFlashPolicy::initTestCase() {
    QVERIFY(m_environment.isValid());
    pcan::setPlugin("virtualcan");
}

void TestFlashPolicy::init() {
    TestEnvironment::resetProcessState();
    TestEnvironment::shortenPacing();
}

void TestFlashPolicy::endings_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("wrongCrc"); // else cancelled during the transfer
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text"); // of the last report
    for (const char* link : {"serial", "bus", "can"}) {
        QTest::newRow(QByteArray(link) + ", wrong CRC")
            << link << true << int(UpgradeStatus::Failed) << "校验失败，请重新升级";
        QTest::newRow(QByteArray(link) + ", cancelled")
            << link << false << int(UpgradeStatus::Cancelled) << QString();
    }
}

void TestFlashPolicy::endings() {
    QFETCH(QString, link);
    QFETCH(bool, wrongCrc);
    QFETCH(int, status);
    QFETCH(QString, text);
    const QByteArray plain = UpgradeRig::plainImage(kImageSize);
    const quint32 crc = FirmwareImage::imageCrc(plain, SimOptions().flashSize);
    const auto run = std::make_shared<FlashControl>();
    PageMessageLog log;
    PromptRecorder prompts;

    SimOptions options;
    if (link == "serial") {
        options.wrongCrc = wrongCrc;
    } else if (link == "bus") {
        options.adapter = true;
        options.busIds = {kBusId};
        if (wrongCrc)
            options.busWrongCrc = {kBusId};
    } else {
        options.can = true;
    }
    UpgradeRig rig(options);
    std::unique_ptr<pCanWidget> panel;
    UpLoadData request;
    request.baudRate = 115200;
    request.filePath = rig.writeFirmware(plain, crcName(crc));
    if (link == "can") {
        QString error;
        QVERIFY2(rig.simulator().startCan(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(rig.simulator().isCanConnected(), kTimeoutMs);
        panel = std::make_unique<pCanWidget>();
        QTest::qWait(130); // past the button's debounce
        panel->connectButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(panel->connectButton()->property("isConnected").toBool(), kTimeoutMs);
        request.upgradeMode = UpgradeMode::Pcan;
        request.pcanChannel = panel->link().config().channel;
        request.canTxId = 100;
        request.canRxId = 100;
        // The module's own image CRC is right; the one the file is named with is not.
        request.expectedCrc = wrongCrc ? crc + 1 : crc;
    } else {
        QVERIFY(rig.open());
        rig.answerBatchConfirm(1);
        request.upgradeMode = link == "bus" ? UpgradeMode::Batch : UpgradeMode::Serial;
    }
    const SimBootloader& module =
        link == "bus" ? rig.simulator().adapter()->module(0) : rig.simulator().bootloader();
    rig.start(request, run);

    const auto reports = [&log] { return UpgradeRig::reportsIn(log); };
    const auto ended = [&reports] {
        for (const UpgradeReport& report : reports()) {
            if (report.progress == 100 || report.status != UpgradeStatus::Running)
                return true;
        }
        return false;
    };
    if (!wrongCrc) {
        QVERIFY(PageMessageLog::waitFor(
            [&] {
                for (const UpgradeReport& report : reports()) {
                    if (report.text == "正在升级..." || report.text == "升级中...")
                        return true;
                }
                return false;
            },
            kRunTimeoutMs));
        run->cancel();
    }
    QVERIFY(PageMessageLog::waitFor(ended, kRunTimeoutMs));

    const QList<UpgradeReport> all = reports();
    QCOMPARE(int(all.last().status), status);
    QCOMPARE(all.last().text, text);
    for (const UpgradeReport& report : all) {
        QVERIFY2(report.progress < 100, qPrintable(report.text));
        QVERIFY(report.text != "升级成功");
    }
    // One erase and one write: no link tries the image again once it was written and checked.
    QCOMPARE(module.erases(), 1);
    if (wrongCrc)
        QCOMPARE(module.flash().left(plain.size()), plain);
}

QTEST_MAIN(TestFlashPolicy)
#include "tst_flashpolicy.moc"
