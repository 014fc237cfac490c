// ctest: can-bus
// The main window connected to the module simulator: the version panel from a CAN connection,
// the serial number reaching the pages, mode start reaching the module, a refused close that
// keeps the link, and a confirmed close that ends both connection panels' links.

#include "app/displaywidgetsmanager.h"
#include "app/mainwindow.h"
#include "app/openserialwidget.h"
#include "app/pcanwidget.h"
#include "app/startup.h"
#include "core/applifetime.h"
#include "core/metatypes.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/canadapter.h"
#include "link/linkworker.h"
#include "link/serialportmanager.h"
#include "modulesimulator.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {

constexpr int kTimeoutMs = 10000;
const QByteArray kSerialNumber = QByteArray::fromHex("00112233445566778899aabb");

bool isConnected(QPushButton* button) {
    return button->property("isConnected").toBool();
}

// The connect button's face colour, away from its text.
QColor buttonFace(QPushButton* button) {
    return button->grab().toImage().pixelColor(8, button->height() / 2);
}

} // namespace

class TestMainWindowLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void connectedWindow();

private:
    QString panelText(const char* name) const { return m_window->findChild<QLabel*>(name)->text(); }
    void clickWhenDebounced(QPushButton* button);

    TestEnvironment m_env;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindowLink::initTestCase() {
    QVERIFY(applySkin());
    pcan::setPlugin("virtualcan");
}

void TestMainWindowLink::cleanupTestCase() {
    TestEnvironment::resetProcessState();
    resetServedLink();
}

void TestMainWindowLink::clickWhenDebounced(QPushButton* button) {
    QTest::qWait(150);
    button->click();
}

void TestMainWindowLink::connectedWindow() {
    SimOptions options;
    options.serial = true;
    options.can = true;
    options.firmwareVersion = 4242;
    options.baseBoardVersion = 613;
    options.boardCode = "ABCD";
    options.serialNumber = kSerialNumber;
    ModuleSimulator simulator(options);
    QString error;
    const QString ptyPath = simulator.startSerial(&error);
    QVERIFY2(!ptyPath.isEmpty(), qPrintable(error));
    QVERIFY2(simulator.startCan(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(simulator.isCanConnected(), kTimeoutMs);
    SerialPortManager::instance()->setExtraPorts({ptyPath});

    PromptRecorder prompts;
    PageMessageLog log;
    m_window = std::make_unique<MainWindow>();
    m_window->initialise();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // The hidden serial panel first: its worker is the one the pages address.
    // The panels list the ports and adapters once the window is on screen.
    auto* serialPanel = m_window->findChild<OpenSerialWidget*>("widgetLeft_Top_Serial_customLayout");
    QTRY_VERIFY_WITH_TIMEOUT(serialPanel->portBox()->findText(ptyPath, Qt::MatchStartsWith) >= 0, kTimeoutMs);
    serialPanel->portBox()->setCurrentIndex(serialPanel->portBox()->findText(ptyPath, Qt::MatchStartsWith));
    serialPanel->baudBox()->setCurrentIndex(serialPanel->baudBox()->findText("921600"));
    clickWhenDebounced(serialPanel->connectButton());
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(serialPanel->connectButton()), kTimeoutMs);
    const QPointer<LinkWorker> serialWorker = SerialPortManager::instance()->worker();
    QVERIFY(serialWorker);
    QTRY_VERIFY_WITH_TIMEOUT(panelText("label_side_software_version") == "4242", kTimeoutMs);

    // Disconnecting clears the panel; the CAN panel fills it again.
    clickWhenDebounced(serialPanel->connectButton());
    QTRY_VERIFY_WITH_TIMEOUT(!isConnected(serialPanel->connectButton()), kTimeoutMs);
    QCOMPARE(panelText("label_side_software_version"), QString("N/A"));
    log.clear();

    auto* canPanel = m_window->findChild<pCanWidget*>("widget_pcan");
    QVERIFY(canPanel->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(canPanel->adapterBox()->currentText(), QString("PCAN-USB#81"), kTimeoutMs);
    QCOMPARE(buttonFace(canPanel->connectButton()), QColor("#2979c4"));
    clickWhenDebounced(canPanel->connectButton());
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(canPanel->connectButton()), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(panelText("label_side_software_version") == "4242", kTimeoutMs);
    QCOMPARE(panelText("label_side_hardware_version"), QString("3"));
    QCOMPARE(panelText("label_side_board_version"), QString("ABCD"));
    QCOMPARE(panelText("label_side_master_slave"), QString("主机"));
    QCOMPARE(panelText("label_side_sn_0_sn1"), QString("00112233445566778899aabb"));
    QCOMPARE(log.count(PageMessage::SerialNumber), 1);
    QCOMPARE(log.withId(PageMessage::SerialNumber).first().var1.toString(),
             QString("00112233445566778899aabb"));
    QCOMPARE(SerialPortManager::instance()->servedLink()->serialNumber(),
             QString("00112233445566778899aabb"));
    // The skin styles the button by its connection state.
    QCOMPARE(buttonFace(canPanel->connectButton()), QColor("#2ea043"));

    // Open the serial link again, so both panels hold a live link when the window closes.
    clickWhenDebounced(serialPanel->connectButton());
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(serialPanel->connectButton()), kTimeoutMs);

    // Mode start reaches the module: the pedestrian page asks for the pedestrian stream.
    for (QAction* entry : m_window->findChildren<QAction*>()) {
        if (entry->text() == "行人导航") {
            entry->trigger();
        }
    }
    QCOMPARE(DisplayWidgetsManager::instance()->currentPage(), QString("PeopleNavMainWidget"));
    m_window->findChild<QPushButton*>("btn_mode_start")->click();
    QTRY_VERIFY_WITH_TIMEOUT(log.count(PageMessage::PedestrianRecord) > 0, kTimeoutMs);

    // No keeps the window and both links.
    prompts.questionAnswer = QMessageBox::No;
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    const int before = log.messages.size();
    QTRY_VERIFY_WITH_TIMEOUT(log.messages.size() > before + 10, kTimeoutMs);
    QVERIFY(isConnected(canPanel->connectButton()));
    QVERIFY(isConnected(serialPanel->connectButton()));
    QVERIFY(pcan::isOpen(0x51));
    QCOMPARE(panelText("label_side_software_version"), QString("4242"));

    // Yes closes both links and ends the worker threads before the window goes.
    prompts.questionAnswer = QMessageBox::Yes;
    QVERIFY(m_window->close());
    QVERIFY(!pcan::isOpen(0x51));
    QVERIFY(AppLifetime::instance().isClosing());
    QTRY_VERIFY_WITH_TIMEOUT(serialWorker.isNull(), kTimeoutMs);
    m_window.reset();
}

QTEST_MAIN(TestMainWindowLink)
#include "tst_mainwindowlink.moc"
