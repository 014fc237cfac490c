// The CAN panel on SocketCAN, from a network class directory of our own: it lists the
// interfaces with their state and refuses one that is down before connecting, with the command
// that brings it up; a link whose interface is taken down ends with that command too. The
// window's panel lists them only when asked.

#include "app/pcanwidget.h"
#include "core/protocolids.h"
#include "link/canadapter.h"
#include "link/serialportmanager.h"
#include "link/socketcaninterfaces.h"
#include "support/netclasscandevice.h"
#include "support/netclassdir.h"
#include "support/promptrecorder.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Each case builds its own panel over the one net class directory made in initTestCase, and relies
// on can0 staying down and can1 being up when the case ends.
class TestPcanWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aDownInterfaceIsRefusedWithTheCommand();
    void aWriteToAnInterfaceTakenDownEndsTheLink();
    void theWindowsPanelListsWhenAsked();

private:
    TestEnvironment m_env;
    QTemporaryDir m_netRoot;
};

// can0 is made down and can1 up, so the list shows one of each; the root, plugin and device maker
// are set before any panel exists, because a default panel lists its interfaces as soon as it is
// built.
void TestPcanWidget::initTestCase() {
    QVERIFY(m_env.isValid());
    QVERIFY(m_netRoot.isValid());
    QVERIFY(addNetInterface(m_netRoot.path(), "can0", kLinkTypeCan, kFlagsDown));
    QVERIFY(addNetInterface(m_netRoot.path(), "can1", kLinkTypeCan, kFlagsUp));
    socketcan::setNetRoot(m_netRoot.path());
    pcan::setPlugin("socketcan");
    NetClassCanDevice::standInForSocketCan(m_netRoot.path());
}

// Points SocketCAN back at the real sysfs root and clears the device maker, so nothing after these
// cases reads the temporary directory.
void TestPcanWidget::cleanupTestCase() {
    pcan::setDeviceMaker({});
    socketcan::setNetRoot("/sys/class/net");
}

// can0 comes first in the list, so it is already selected; PCAN_BAUD_500K shows up in the command
// as bitrate 500000.
void TestPcanWidget::aDownInterfaceIsRefusedWithTheCommand() {
    PromptRecorder prompts;
    pCanWidget panel;
    auto* adapters = panel.findChild<QComboBox*>("comboBox_pcan_name");
    auto* bitRates = panel.findChild<QComboBox*>("comboBox_pcan_baud");
    auto* button = panel.findChild<QPushButton*>("btn_connect_pcan");
    QCOMPARE(adapters->currentText(), QString("can0 未启动#81"));
    bitRates->setCurrentIndex(bitRates->findText("PCAN_BAUD_500K"));
    button->click();
    const QString refusal =
        "CAN 接口 can0 未启动，请先在终端运行：sudo ip link set can0 up type can bitrate 500000";
    QVERIFY(prompts.shown(refusal));
    QCOMPARE(panel.findChild<QLabel*>("labelTip")->text(), refusal);
    QCOMPARE(button->text(), QString("连接"));
    // 0x51 is 81, the number the list shows after can0; the refused interface was never opened.
    QVERIFY(!pcan::isOpen(0x51));
}

void TestPcanWidget::aWriteToAnInterfaceTakenDownEndsTheLink() {
    PromptRecorder prompts;
    pCanWidget panel;
    auto* adapters = panel.findChild<QComboBox*>("comboBox_pcan_name");
    auto* bitRates = panel.findChild<QComboBox*>("comboBox_pcan_baud");
    auto* button = panel.findChild<QPushButton*>("btn_connect_pcan");
    adapters->setCurrentIndex(adapters->findText("can1 已启动#82"));
    bitRates->setCurrentIndex(bitRates->findText("PCAN_BAUD_250K"));
    button->click();
    QTRY_COMPARE(button->text(), QString("断开"));
    QVERIFY(pcan::isOpen(0x52));

    // Only the flags on disk change; the open link finds out at its next write, which the Version
    // command below causes.
    QVERIFY(setNetInterfaceFlags(m_netRoot.path(), "can1", kFlagsDown));
    SerialPortManager::instance()->sendLongCommand(Command::Version, 0, 0, 0, 0, 0, 0);
    const QString networkDown =
        "CAN 接口 can1 未启动，请先在终端运行：sudo ip link set can1 up type can bitrate 250000";
    QTRY_VERIFY(prompts.shown(networkDown));
    QCOMPARE(panel.findChild<QLabel*>("labelTip")->text(), networkDown);
    QCOMPARE(button->text(), QString("连接"));
    QTRY_VERIFY(!pcan::isOpen(0x52));
    // can1 is put back up so that the fixture's state holds for the other cases.
    QVERIFY(setNetInterfaceFlags(m_netRoot.path(), "can1", kFlagsUp));
}

void TestPcanWidget::theWindowsPanelListsWhenAsked() {
    // With OnRequest the combo box stays empty until listDevices is called, and the list fills in
    // later, hence QTRY_COMPARE.
    pCanWidget panel(nullptr, DeviceListing::OnRequest);
    auto* adapters = panel.findChild<QComboBox*>("comboBox_pcan_name");
    QCOMPARE(adapters->count(), 0);
    panel.listDevices();
    QTRY_COMPARE(adapters->count(), 2);
    QCOMPARE(adapters->currentText(), QString("can0 未启动#81"));
    QCOMPARE(adapters->itemText(1), QString("can1 已启动#82"));
}

QTEST_MAIN(TestPcanWidget)
#include "tst_pcanwidget.moc"
