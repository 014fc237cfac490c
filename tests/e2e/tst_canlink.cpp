// ctest: can-bus
// The CAN link end to end: the USB-CAN panel, the CAN adapter layer on the virtual CAN bus,
// and the protocol worker against the module simulator.

#include "app/pcanwidget.h"
#include "core/metatypes.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/canadapter.h"
#include "link/modulelink.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "modulesimulator.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {
// Every wait on the panel, the link or the simulator uses this bound, in milliseconds.
constexpr int kTimeoutMs = 10000;
// Reads the connect button's isConnected property rather than its caption, so a check holds
// whatever text the button shows.
bool isConnected(const pCanWidget& panel) {
    return panel.connectButton()->property("isConnected").toBool();
}
} // namespace

class TestCanLink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void noAdapterListsNoneAndFailsToOpen();
    void openAndCloseWithTheFirstAdapter();
    void dataMessagesBecomeRecords_data();
    void dataMessagesBecomeRecords();
    void tableReadThroughTheTunnel();

private:
    void startSimulator(SimOptions options = {});
    void connectPanel();

    TestEnvironment m_env;
    std::unique_ptr<PromptRecorder> m_prompts;
    std::unique_ptr<ModuleSimulator> m_sim;
    std::unique_ptr<pCanWidget> m_panel;
    std::unique_ptr<PageMessageLog> m_log;
};

void TestCanLink::initTestCase() {
    QVERIFY(m_env.isValid());
}

// The plugin is set again before each test because noAdapterListsNoneAndFailsToOpen switches it to
// a name that loads nothing. The prompt recorder and the page log are new for each test, so their
// counts start at zero.
void TestCanLink::init() {
    pcan::setPlugin("virtualcan");
    m_prompts = std::make_unique<PromptRecorder>();
    m_log = std::make_unique<PageMessageLog>();
}

// Panel and simulator are dropped first, then the log and the prompt recorder, so those two still
// exist while the panel and the simulator are torn down.
void TestCanLink::cleanup() {
    m_panel.reset();
    m_sim.reset();
    m_log.reset();
    m_prompts.reset();
}

// options.can is forced on whatever the caller passed. A failing QVERIFY2 or QTRY_VERIFY here
// returns only from this helper: the calling test is marked failed but goes on running.
void TestCanLink::startSimulator(SimOptions options) {
    options.can = true;
    m_sim = std::make_unique<ModuleSimulator>(options);
    QString error;
    QVERIFY2(m_sim->startCan(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->isCanConnected(), kTimeoutMs);
}

// Expects the first listed adapter to be preselected, then clicks only after 130 ms, past the 125
// ms in which a further click is ignored.
void TestCanLink::connectPanel() {
    m_panel = std::make_unique<pCanWidget>();
    QCOMPARE(m_panel->adapterBox()->currentText(), QString("PCAN-USB#81"));
    QTest::qWait(130);
    m_panel->connectButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);
}

// With a plugin that cannot be loaded, the box holds a single placeholder entry. Clicking connect
// raises the prompt, whose expected text ends in a space, and leaves the button disconnected with
// its connect caption.
void TestCanLink::noAdapterListsNoneAndFailsToOpen() {
    pcan::setPlugin("no-such-plugin");
    m_panel = std::make_unique<pCanWidget>();
    QCOMPARE(m_panel->adapterBox()->count(), 1);
    QCOMPARE(m_panel->adapterBox()->currentText(), QString("未检测到 USB-CAN 设备"));
    m_panel->connectButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("关闭的串口不存在 "), kTimeoutMs);
    QVERIFY(!isConnected(*m_panel));
    QCOMPARE(m_panel->connectButton()->text(), QString("连接"));
}

void TestCanLink::openAndCloseWithTheFirstAdapter() {
    startSimulator();
    connectPanel();
    // 0x51 is 81, the number in the preselected adapter's name.
    QCOMPARE(m_panel->link().config().channel, quint16(0x51));
    QCOMPARE(m_panel->link().config().id, 100u);
    QCOMPARE(m_panel->connectButton()->text(), QString("断开"));
    // The query stops at the first answer; one already under way may still be answered.
    QTRY_VERIFY_WITH_TIMEOUT(m_log->count(PageMessage::Version) >= 1, kTimeoutMs);
    // At most one answer may arrive late after the first Version message, so 300 ms later there
    // are at most two, and the next 500 ms must add none.
    QTest::qWait(300);
    const int versions = m_log->count(PageMessage::Version);
    QVERIFY(versions <= 2);
    QTest::qWait(500);
    QCOMPARE(m_log->count(PageMessage::Version), versions);
    // Listing adapters while connected keeps the link's own channel listed and open.
    QCOMPARE(pCanWidget::probeAdapters().first(), QString("PCAN-USB#81"));
    QVERIFY(pcan::isOpen(0x51));

    QTest::qWait(130);
    // Closing gives exactly one LinkClosed message and leaves channel 0x51 no longer open.
    m_panel->connectButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!isConnected(*m_panel), kTimeoutMs);
    QCOMPARE(m_log->count(PageMessage::LinkClosed), 1);
    QVERIFY(!pcan::isOpen(0x51));

    // A second click within 125 ms is ignored.
    QTest::qWait(130);
    // Of two clicks in a row only the first counts, so the link ends connected; a second accepted
    // click would toggle it closed again, which the 300 ms wait would reveal.
    m_panel->connectButton()->click();
    m_panel->connectButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);
    QTest::qWait(300);
    QVERIFY(isConnected(*m_panel));
}

// Each row runs the whole test once; raw makes the simulator send its raw data form instead of the
// float form.
void TestCanLink::dataMessagesBecomeRecords_data() {
    QTest::addColumn<bool>("raw");
    QTest::newRow("floats 101..105") << false;
    QTest::newRow("raw 370/374/378") << true;
}

void TestCanLink::dataMessagesBecomeRecords() {
    QFETCH(bool, raw);
    SimOptions options;
    options.canRaw = raw;
    startSimulator(options);
    connectPanel();
    // At least 20 records must arrive before the last one is checked, so the values come from a
    // running stream.
    QTRY_VERIFY_WITH_TIMEOUT(m_log->count(PageMessage::AhrsRecord) >= 20, kTimeoutMs);
    const AhrsData record = m_log->withId(PageMessage::AhrsRecord).last().var1.value<AhrsData>();
    // The simulated module stands nearly level with gravity on z, near 25 °C.
    QVERIFY2(qAbs(record.accZ - 1.0f) < 0.05f, qPrintable(QString::number(record.accZ)));
    QVERIFY(qAbs(record.roll) < 30 && qAbs(record.pitch) < 30);
    // Temperature is checked only in the float form.
    if (!raw)
        QVERIFY(qAbs(record.Temperature - 25.0f) < 2.0f);
}

void TestCanLink::tableReadThroughTheTunnel() {
    startSimulator();
    connectPanel();
    // The read request goes out through SendDataHandleManager's signal, not through the panel.
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ParamTable,
                                                                     QVariant::fromValue(ReadParamTable));
    // Scans every TableRead message, since only one whose var1 equals TableReadEvent::Table
    // carries the finished table in var2.
    auto delivered = [this] {
        for (const PageMessageLog::Message& m : m_log->withId(PageMessage::TableRead))
            if (m.var1.toInt() == TableReadEvent::Table)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(delivered(), kTimeoutMs);
    const auto table = m_log->withId(PageMessage::TableRead).last().var2.value<QMap<quint32, float>>();
    // The table read back must hold 127 entries, keyed by index.
    QCOMPARE(table.size(), 127);
}

QTEST_MAIN(TestCanLink)
#include "tst_canlink.moc"
