// ctest: can-bus
// Connecting the main window over CAN to a module on a virtual bus that another process hosts,
// as a module-sim started beside the program does: the connect and the disconnect leave Qt
// nothing to warn about objects made in one thread under a parent of another, and the status
// bar shows the CAN stream's figures while the link is open, and nothing once it closed; a
// replay is refused while the CAN link is open, as while a serial port is.

#include "app/mainwindow.h"
#include "app/pcanwidget.h"
#include "app/startup.h"
#include "link/canadapter.h"
#include "link/replayplayer.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

constexpr int kTimeoutMs = 10000;

// Qt's messages from every thread, kept for the test to look through.
QMutex g_messagesMutex;
QStringList g_messages;
QtMessageHandler g_previousHandler = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    {
        QMutexLocker lock(&g_messagesMutex);
        g_messages << text;
    }
    g_previousHandler(type, context, text);
}

QStringList messagesContaining(const QString& part) {
    QMutexLocker lock(&g_messagesMutex);
    return g_messages.filter(part);
}

bool isConnected(QPushButton* button) {
    return button->property("isConnected").toBool();
}

} // namespace

class TestMainWindowCanConnect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void connectLeavesNoThreadWarning();

private:
    TestEnvironment m_env;
};

void TestMainWindowCanConnect::initTestCase() {
    QVERIFY(m_env.isValid());
    QVERIFY(applySkin());
    pcan::setPlugin("virtualcan");
    g_previousHandler = qInstallMessageHandler(keepMessage);
}

void TestMainWindowCanConnect::cleanupTestCase() {
    qInstallMessageHandler(g_previousHandler);
    TestEnvironment::resetProcessState();
    resetServedLink();
}

void TestMainWindowCanConnect::connectLeavesNoThreadWarning() {
    // The module-sim process joins the bus first and so hosts it; this process only joins.
    SimulatorProcess sim({"--can", "--firmware", "4243"});
    QVERIFY(sim.start());

    PromptRecorder prompts;
    auto window = std::make_unique<MainWindow>();
    window->initialise();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* canPanel = window->findChild<pCanWidget*>("widget_pcan");
    QVERIFY(canPanel);
    // Listed once the window is on screen.
    QTRY_COMPARE_WITH_TIMEOUT(canPanel->adapterBox()->currentText(), QString("PCAN-USB#81"), kTimeoutMs);

    for (int round = 0; round < 2; ++round) {
        QTest::qWait(150);
        canPanel->connectButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(canPanel->connectButton()), kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(window->findChild<QLabel*>("label_side_software_version")->text(),
                                  QString("4243"), kTimeoutMs);
        QLabel* figures = window->findChild<QLabel*>("label_link_integrity");
        QTRY_VERIFY_WITH_TIMEOUT(figures->text().contains("帧/秒"), kTimeoutMs);
        QString refusal;
        QVERIFY(!ReplayPlayer::mayOpen(&refusal));
        QCOMPARE(refusal, QString("请断开串口"));
        QTest::qWait(150);
        canPanel->connectButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!isConnected(canPanel->connectButton()), kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(figures->text(), QString(), kTimeoutMs);
        QVERIFY(!pcan::isOpen(0x51));
        QVERIFY(ReplayPlayer::mayOpen(&refusal));
    }
    const QStringList warnings = messagesContaining("different thread");
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    window.reset();
}

QTEST_MAIN(TestMainWindowCanConnect)
#include "tst_mainwindowcanconnect.moc"
