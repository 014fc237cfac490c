// ctest: can-bus
// Losing the CAN bus under an open link: the link closes and the USB-CAN panel says so, as
// the serial panel does for a pulled adapter; bytes the bus did not take are not counted.

#include "app/pcanwidget.h"
#include "core/protocolids.h"
#include "link/canadapter.h"
#include "link/imulinkworker.h"
#include "link/recvdatahandlemanager.h"
#include "link/serialportmanager.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
constexpr int kTimeoutMs = 15000;

bool isConnected(const pCanWidget& panel) {
    return panel.connectButton()->property("isConnected").toBool();
}
} // namespace

class TestCanLinkLoss : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // First: the bus must be hosted by the simulator's process, not by this one.
    void aLostBusClosesTheLink();
    void unsentFramesAreNotCounted();

private:
    TestEnvironment m_env;
};

void TestCanLinkLoss::initTestCase() {
    QVERIFY(m_env.isValid());
    pcan::setPlugin("virtualcan");
}

void TestCanLinkLoss::cleanupTestCase() {
    TestEnvironment::resetProcessState();
    resetServedLink();
}

void TestCanLinkLoss::aLostBusClosesTheLink() {
    SimulatorProcess module({"--can", "--rate", "100"});
    QVERIFY(module.start());
    PromptRecorder prompts;
    PageMessageLog log;

    pCanWidget panel;
    QCOMPARE(panel.adapterBox()->currentText(), QString("PCAN-USB#81"));
    QTest::qWait(130);
    panel.connectButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(panel), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(log.count(PageMessage::AhrsRecord) > 10, kTimeoutMs);
    SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main) = true;

    // The process hosting the bus dies: the bus is gone with it.
    module.process().kill();
    QVERIFY(module.process().waitForFinished(kTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(!isConnected(panel), kTimeoutMs);
    QCOMPARE(panel.connectButton()->text(), QString("连接"));
    QCOMPARE(panel.findChild<QLabel*>("labelTip")->text(), QString("USB-CAN 设备已经被拔出"));
    QCOMPARE(log.count(PageMessage::LinkClosed), 1);
    QCOMPARE(log.resetPageCount, 1);
    QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main));
    QVERIFY(!pcan::isOpen(0x51));
    QVERIFY(prompts.messages.isEmpty()); // as for a pulled serial adapter: no box

    // It stays closed; connecting again tries anew.
    const int records = log.count(PageMessage::AhrsRecord);
    QTest::qWait(500);
    QCOMPARE(log.count(PageMessage::AhrsRecord), records);
}

void TestCanLinkLoss::unsentFramesAreNotCounted() {
    ImuLinkWorker worker; // its channel was never opened: nothing can go out
    QByteArray frame(40, '\x11');
    worker.PCan_Send(reinterpret_cast<uint8_t*>(frame.data()), uint(frame.size()));
    QCOMPARE(quint64(worker.context()->sentBytes), quint64(0));
}

QTEST_MAIN(TestCanLinkLoss)
#include "tst_canlinkloss.moc"
