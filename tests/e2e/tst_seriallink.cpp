// The serial link end to end: the connection panel, the link worker and the protocol worker
// against the module simulator on a real pseudo-terminal.

#include "app/openserialwidget.h"
#include "core/metatypes.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/linkworkerthread.h"
#include "link/modulelink.h"
#include "link/parameterservice.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "modulesimulator.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

// Lets the DeviceListing enum be carried in a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(DeviceListing)

namespace {

constexpr int kTimeoutMs = 10000;
// Position of 115200 in the panel's baud box. autoSearchFindsTheModulesRate also checks that it is
// the index stored in the settings.
constexpr int kBaud115200Index = 2;

// Reads the button's dynamic "isConnected" property. A missing property reads as false.
bool isConnected(const OpenSerialWidget& panel) {
    return panel.connectButton()->property("isConnected").toBool();
}

} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void openAndCloseShowOneVersionPerConnection();
    void noPortChosenAsksForOne();
    void unopenablePortWarns_data();
    void unopenablePortWarns();
    void customBaudRate_data();
    void customBaudRate();
    void autoSearchFindsTheModulesRate();
    void closingTheProgramEndsAnAutoSearch();
    void plugOutClosesTheLink();
    void thePortListFollowsPluggingAndKeepsTheLastPort_data();
    void thePortListFollowsPluggingAndKeepsTheLastPort();
    void stream1000HzArrivesWithoutLoss();
    void readDataSequence_data();
    void readDataSequence();
    void writeDataSequence_data();
    void writeDataSequence();
    void requestsDuringASequenceRunAfterIt();
    void tableRead_data();
    void tableRead();
    void tableWriteStoresTheTable();
    void tableWriteStopsOnAbort();
    void tableWriteWithoutCrcConfirmationNeverStores();
    void tableEntryZeroNeedsItsOwnAnswer();
    void aTableReadRightAfterAnotherTakesAWholeAnswer();
    void anotherCommandsAnswerDoesNotEndAWait();
    void recordingStartsAtOnceDuringATableWrite();
    void anOpenReportedAsFailedLeavesThePortClosed();
    void aWaitingSequenceEndsWhenTheThreadStops();

private:
    // Starts an in-process simulator on a pseudo-terminal and a panel that lists it.
    void startSimulator(SimOptions options = {});
    // A panel with the simulator's port and the baud rate chosen.
    void showPanel(int baudIndex = kBaud115200Index);
    void openPanel(int baudIndex = kBaud115200Index);
    // Every click in these tests goes through this helper, so none is lost to the button's
    // debounce.
    void clickConnect();

    TestEnvironment m_env;
    std::unique_ptr<PromptRecorder> m_prompts;
    std::unique_ptr<ModuleSimulator> m_sim;
    std::unique_ptr<OpenSerialWidget> m_panel;
    std::unique_ptr<PageMessageLog> m_log;
    // Path the panel lists and opens: the simulator's pseudo-terminal, or a temporary file in
    // unopenablePortWarns.
    QString m_path;
};

void TestSerialLink::initTestCase() {
    QVERIFY(m_env.isValid());
}

// Every test starts from reset process state and a fresh served link. Full pacing is the default,
// and the tests that need speed call shortenPacing themselves.
void TestSerialLink::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    // Tests of a wait's length or of a write still running keep the protocol's full pacing.
    TestEnvironment::fullLengthPacing();
    m_prompts = std::make_unique<PromptRecorder>();
    m_log = std::make_unique<PageMessageLog>();
}

// The panel goes before the simulator, so the worker's thread has ended before its port
// disappears. Clearing the extra ports keeps this test's path out of the next test's list.
void TestSerialLink::cleanup() {
    m_panel.reset(); // ends the worker's thread
    m_sim.reset();
    m_log.reset();
    m_prompts.reset();
    SerialPortManager::instance()->setExtraPorts({});
}

// Forces serial on whatever options the caller passed. The returned path goes into the manager's
// extra ports so the panel lists it.
void TestSerialLink::startSimulator(SimOptions options) {
    options.serial = true;
    m_sim = std::make_unique<ModuleSimulator>(options);
    QString error;
    m_path = m_sim->startSerial(&error);
    QVERIFY2(!m_path.isEmpty(), qPrintable(error));
    SerialPortManager::instance()->setExtraPorts({m_path});
}

void TestSerialLink::showPanel(int baudIndex) {
    m_panel = std::make_unique<OpenSerialWidget>();
    // Ports are listed as the path followed by " # ". findText needs that exact text and returns
    // −1 if the port is missing.
    const int port = m_panel->portBox()->findText(m_path + " # ");
    QVERIFY2(port >= 0, qPrintable(m_path));
    m_panel->portBox()->setCurrentIndex(port);
    m_panel->baudBox()->setCurrentIndex(baudIndex);
}

void TestSerialLink::openPanel(int baudIndex) {
    showPanel(baudIndex);
    clickConnect();
}

void TestSerialLink::clickConnect() {
    QTest::qWait(130); // the button ignores clicks closer than 125 ms
    m_panel->connectButton()->click();
}

// Checks a full open, close and reopen cycle: one version message per connection, the button
// texts, one LinkClosed message, and no prompts at any point.
void TestSerialLink::openAndCloseShowOneVersionPerConnection() {
    startSimulator();
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);
    QCOMPARE(m_panel->connectButton()->text(), QString("断开"));
    QTRY_COMPARE_WITH_TIMEOUT(m_log->count(PageMessage::Version), 1, kTimeoutMs);
    QTest::qWait(500); // the query stops at the first answer
    QCOMPARE(m_log->count(PageMessage::Version), 1);
    // 1030 is the firmware reported by a simulator started with default options.
    QCOMPARE(m_log->withId(PageMessage::Version).first().var1.value<VersionPayload>().firmwareVersion, 1030u);

    clickConnect();
    QTRY_VERIFY_WITH_TIMEOUT(!isConnected(*m_panel), kTimeoutMs);
    QCOMPARE(m_panel->connectButton()->text(), QString("连接"));
    QCOMPARE(m_log->count(PageMessage::LinkClosed), 1);
    // A close made by the user also withdraws the open request.
    QVERIFY(!m_panel->link().context()->openRequested);

    clickConnect();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_log->count(PageMessage::Version), 2, kTimeoutMs);
    QVERIFY(m_prompts->messages.isEmpty());
}

// With the port box cleared, the click must prompt for a port and leave the link closed.
void TestSerialLink::noPortChosenAsksForOne() {
    m_panel = std::make_unique<OpenSerialWidget>();
    m_panel->portBox()->clear();
    clickConnect();
    QVERIFY(m_prompts->shown("请选择串口号"));
    QVERIFY(!isConnected(*m_panel));
}

void TestSerialLink::unopenablePortWarns_data() {
    QTest::addColumn<bool>("goneBeforeTheClick");
    QTest::addColumn<QString>("warning");
    // The second row's warning carries %1, which the test fills with the path.
    QTest::newRow("no serial device") << false << "串口被占用或者已经损坏";
    QTest::newRow("gone since it was listed") << true << "串口 %1 不存在，设备可能已被拔出，请检查连接";
}

void TestSerialLink::unopenablePortWarns() {
    QFETCH(bool, goneBeforeTheClick);
    QFETCH(QString, warning);
    // A path that exists but is no serial device.
    auto notADevice = std::make_unique<QTemporaryFile>();
    QVERIFY(notADevice->open());
    m_path = notADevice->fileName();
    SerialPortManager::instance()->setExtraPorts({m_path});
    showPanel();
    // Destroying the QTemporaryFile deletes the file. The port is then listed but gone at the
    // click, which selects the "does not exist" warning.
    if (goneBeforeTheClick)
        notADevice.reset();
    clickConnect();
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown(warning.arg(m_path)), kTimeoutMs);
    QVERIFY(!isConnected(*m_panel));
    QCOMPARE(m_panel->connectButton()->text(), QString("连接"));
}

void TestSerialLink::customBaudRate_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("warning");
    // Rows cover a leading zero and letters, both rejected as not purely numeric; 299, rejected as
    // below 300; and 300, which must open.
    QTest::newRow("leading zero") << "0300"
                                  << "请检查波特率是否为纯数字";
    QTest::newRow("letters") << "9600a"
                             << "请检查波特率是否为纯数字";
    QTest::newRow("below 300") << "299"
                               << "波特率必须大于300";
    QTest::newRow("300 opens") << "300"
                               << "";
}

void TestSerialLink::customBaudRate() {
    QFETCH(QString, typed);
    QFETCH(QString, warning);
    startSimulator();
    m_panel = std::make_unique<OpenSerialWidget>();
    m_panel->portBox()->setCurrentIndex(m_panel->portBox()->findText(m_path + " # "));
    // Choosing "Custom" makes the combo editable. The test checks this before typing into its line
    // edit.
    const int custom = m_panel->baudBox()->findText("Custom");
    m_panel->baudBox()->setCurrentIndex(custom);
    QVERIFY(m_panel->baudBox()->isEditable());
    m_panel->baudBox()->lineEdit()->setText(typed);
    clickConnect();
    if (warning.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);
        // On success the configured baud rate reads back as the typed number.
        QCOMPARE(QString::number(m_panel->link().config().baud), typed);
    } else {
        QVERIFY(m_prompts->shown(warning));
        // Waits 200 ms so that a late open would still show up before the check.
        QTest::qWait(200);
        QVERIFY(!isConnected(*m_panel));
    }
}

// The simulator answers only at 115200. The Auto search must end on that rate, show it in the box,
// store index 2 in the settings, and leave an open request in place.
void TestSerialLink::autoSearchFindsTheModulesRate() {
    TestEnvironment::shortenPacing(); // the simulator answers within a shortened step
    SimOptions options;
    options.baud = 115200; // the module answers only a host set to its rate
    startSimulator(options);
    m_panel = std::make_unique<OpenSerialWidget>();
    m_panel->portBox()->setCurrentIndex(m_panel->portBox()->findText(m_path + " # "));
    m_panel->baudBox()->setCurrentIndex(m_panel->baudBox()->findText("Auto"));
    clickConnect();
    // 9600 and 57600 stay silent; 115200 answers within its step.
    QTRY_VERIFY_WITH_TIMEOUT(!m_panel->isSearching(), kTimeoutMs);
    QCOMPARE(m_panel->baudBox()->currentText(), QString("115200"));
    QVERIFY(isConnected(*m_panel));
    QCOMPARE(SettingManager::instance().baudIndex(), kBaud115200Index);
    QVERIFY(m_panel->link().context()->openRequested);
}

// The simulator runs at 1234, a rate the search never tries, so the search does not end on its
// own. The click runs inside a timer because the search runs within the click.
void TestSerialLink::closingTheProgramEndsAnAutoSearch() {
    TestEnvironment::shortenPacing();
    SimOptions options;
    options.baud = 1234; // no rate of the list is heard: the search goes on and on
    startSimulator(options);
    m_panel = std::make_unique<OpenSerialWidget>();
    m_panel->portBox()->setCurrentIndex(m_panel->portBox()->findText(m_path + " # "));
    m_panel->baudBox()->setCurrentIndex(m_panel->baudBox()->findText("Auto"));
    bool clickReturned = false;
    // The search runs inside the click; the program closes from inside the search's waits, a
    // few steps into it.
    QTimer::singleShot(130, [&] {
        // clickReturned is set only when click() comes back, which proves the search let go after
        // the close.
        m_panel->connectButton()->click();
        clickReturned = true;
    });
    // At 900 ms the program-close signal is emitted, a few search steps after the click fired at
    // 130 ms.
    QTimer::singleShot(900, [] { Q_EMIT RecvDataHandleManager::instance()->SignalCloseApp(); });
    QTRY_VERIFY_WITH_TIMEOUT(clickReturned, kTimeoutMs);
    QVERIFY(!m_panel->isSearching());
}

void TestSerialLink::thePortListFollowsPluggingAndKeepsTheLastPort_data() {
    QTest::addColumn<DeviceListing>("listing");
    QTest::newRow("a panel of its own") << DeviceListing::WhileMade;
    QTest::newRow("the window's panel, asked once the window shows") << DeviceListing::OnRequest;
}

// ttyLATER is listed as an extra port but does not exist yet, so the panel must leave it out until
// the file is created.
void TestSerialLink::thePortListFollowsPluggingAndKeepsTheLastPort() {
    QFETCH(DeviceListing, listing);
    startSimulator();
    QTemporaryDir dir;
    const QString later = dir.filePath("ttyLATER");
    SerialPortManager::instance()->setExtraPorts({later, m_path});
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);
    clickConnect();
    QTRY_VERIFY_WITH_TIMEOUT(!isConnected(*m_panel), kTimeoutMs);

    // The next start selects the port used last.
    m_panel = std::make_unique<OpenSerialWidget>(nullptr, listing);
    // A panel made with OnRequest lists nothing until listDevices is called. The list fills in
    // asynchronously, hence the QTRY.
    if (listing == DeviceListing::OnRequest) {
        QCOMPARE(m_panel->portBox()->count(), 0);
        m_panel->listDevices();
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->portBox()->count() > 0, kTimeoutMs);
    }
    // Both panel kinds select the port used in the last connection.
    QCOMPARE(m_panel->portBox()->currentText(), m_path + " # ");
    QCOMPARE(m_panel->portBox()->findText(later + " # "), -1);

    // Plugged in and pulled out while no link is open: listed and gone without a click; the
    // choice stays, as the new port is no USB adapter.
    QFile plugged(later);
    // Creating the file makes the extra path exist. The panel must list it without any click, and
    // the current choice must stay on the simulator's port.
    QVERIFY(plugged.open(QIODevice::WriteOnly));
    QTRY_VERIFY_WITH_TIMEOUT(m_panel->portBox()->findText(later + " # ") >= 0, kTimeoutMs);
    QCOMPARE(m_panel->portBox()->currentText(), m_path + " # ");
    // Removing the file must drop the entry from the list again.
    QVERIFY(plugged.remove());
    QTRY_COMPARE_WITH_TIMEOUT(m_panel->portBox()->findText(later + " # "), -1, kTimeoutMs);
}

// The simulator removes its terminal 1.5 s after start. The link must close by itself, reset the
// page once, and withdraw its open request.
void TestSerialLink::plugOutClosesTheLink() {
    SimOptions options;
    options.unplugAfterSeconds = 1.5;
    startSimulator(options);
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);
    // Detection runs every second once the terminal is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!isConnected(*m_panel), kTimeoutMs);
    // Exactly one page reset for the one unplug.
    QCOMPARE(m_log->resetPageCount, 1);
    QCOMPARE(m_panel->connectButton()->text(), QString("连接"));
    QVERIFY(!m_panel->link().context()->openRequested);
}

void TestSerialLink::stream1000HzArrivesWithoutLoss() {
    // A separate process, so the module keeps its pace whatever this test's thread does.
    SimulatorProcess sim({"--serial", "--rate", "1000"});
    QVERIFY(sim.start());
    // The link opens the terminal path reported by the separate process.
    m_path = sim.serialPath();
    SerialPortManager::instance()->setExtraPorts({m_path});
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->count(PageMessage::AhrsRecord) > 0, kTimeoutMs);
    m_log->clear();
    // Loss shows as a gap between two consecutive stamps, however long the stream: 3 s of
    // records, each 1000 us after the one before, is the loss-free check; the count only
    // shows the stream kept its rate.
    constexpr int kStreamMs = 3000;
    QTest::qWait(kStreamMs);
    const QList<PageMessageLog::Message> records = m_log->withId(PageMessage::AhrsRecord);
    // The count must be at least 95% of one record per millisecond. Over 3000 ms that is 2850
    // records.
    QVERIFY2(records.size() >= kStreamMs * 95 / 100, qPrintable(QString::number(records.size())));
    quint32 previous = records.first().var1.value<AhrsData>().time_us;
    for (int i = 1; i < records.size(); ++i) {
        const quint32 time = records[i].var1.value<AhrsData>().time_us;
        // Unsigned subtraction keeps the check true across a wrap of the 32-bit stamp. For
        // example, 4294967000 followed by 704 gives 296 + 704 = 1000.
        QVERIFY2(time - previous == 1000, qPrintable(QStringLiteral("gap after record %1").arg(i)));
        previous = time;
    }
    // Every record must have a matching AhrsRecordRepeat message.
    QCOMPARE(m_log->count(PageMessage::AhrsRecordRepeat), records.size());
}

void TestSerialLink::readDataSequence_data() {
    QTest::addColumn<QList<quint16>>("noAck");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("answered") << QList<quint16>{}
                              << QStringList{"状态：获取初始数据流状态成功", "状态：获取波特率成功",
                                             "状态：获取更新率成功",         "状态：获取滤波器成功",
                                             "状态：获取自动扣零偏成功",     "状态：读取数据成功"};
    // Two failed gets in a row end the read.
    QTest::newRow("gets not acknowledged")
        << QList<quint16>{6}
        << QStringList{"状态：获取初始数据流状态失败", "状态：获取波特率失败", "状态：读取数据失败"};
}

void TestSerialLink::readDataSequence() {
    QFETCH(QList<quint16>, noAck);
    QFETCH(QStringList, texts);
    TestEnvironment::shortenPacing();
    SimOptions options;
    // The data column holds a list, and the simulator option takes a set.
    options.noAck = QSet<quint16>(noAck.begin(), noAck.end());
    startSimulator(options);
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);

    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ReadParams);
    // Waits up to 30 s until the number of texts matches, then compares them in order.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->statusTexts.size(), texts.size(), 30000);
    QCOMPARE(m_log->statusTexts, texts);
    if (noAck.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(m_log->count(PageMessage::ParamSet), 1, kTimeoutMs);
        const ImuParamData params = m_log->withId(PageMessage::ParamSet).first().var1.value<ImuParamData>();
        // values[0] holds parameter index 3 and values[8] holds index 21, as writeDataSequence
        // also relies on.
        QCOMPARE(params.values[0], m_sim->parameters().value(3));
        QCOMPARE(params.values[8], m_sim->parameters().value(21));
    }
}

void TestSerialLink::writeDataSequence_data() {
    QTest::addColumn<bool>("storeAcknowledged");
    QTest::newRow("stored") << true;
    QTest::newRow("store not acknowledged") << false;
}

void TestSerialLink::writeDataSequence() {
    QFETCH(bool, storeAcknowledged);
    TestEnvironment::shortenPacing();
    SimOptions options;
    if (!storeAcknowledged)
        options.noAck = {5};
    startSimulator(options);
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);

    ImuParamData data;
    data.values[0] = 230400; // index 3, baud rate
    data.values[8] = 200;    // index 21, update rate
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::WriteParams,
                                                                     QVariant::fromValue(data));
    const QStringList sets{"状态：设置初始数据流状态成功", "状态：设置波特率成功",
                           "状态：设置更新率成功",         "状态：设置滤波器成功",
                           "状态：设置自动扣零偏成功",     "状态：设置安装偏差角成功"};
    const QString stored = storeAcknowledged ? "状态：存储参数到flash成功" : "状态：存储参数到flash失败";
    // Seven texts: the six set results followed by the store result.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->statusTexts.size(), 7, 30000);
    QCOMPARE(m_log->statusTexts, sets + QStringList{stored});
    // The values reach the simulator in both rows, whether or not the store was acknowledged.
    QCOMPARE(m_sim->parameters().value(3), 230400.0f);
    QCOMPARE(m_sim->parameters().value(21), 200.0f);
}

void TestSerialLink::requestsDuringASequenceRunAfterIt() {
    startSimulator();
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);

    // Both sequences wait on the one acknowledge result: the second waits for the first.
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ReadParams);
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::WriteParams,
                                                                     QVariant::fromValue(ImuParamData{}));
    // 13 texts: six from the read followed by seven from the write. The ordering checks below show
    // the write began only after the read ended.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->statusTexts.size(), 13, 30000);
    // mid(0, 6).last() is the sixth text, the read's last.
    QCOMPARE(m_log->statusTexts.mid(0, 6).last(), QString("状态：读取数据成功"));
    QVERIFY(m_log->statusTexts[6].startsWith("状态：设置"));
    QCOMPARE(m_log->statusTexts.last(), QString("状态：存储参数到flash成功"));
}

void TestSerialLink::tableRead_data() {
    QTest::addColumn<bool>("badCrc");
    QTest::newRow("passes") << false;
    QTest::newRow("wrong CRC") << true;
}

void TestSerialLink::tableRead() {
    QFETCH(bool, badCrc);
    SimOptions options;
    options.badTableCrc = badCrc;
    startSimulator(options);
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);

    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ParamTable,
                                                                     QVariant::fromValue(ReadParamTable));
    // True once either final event, the full table or a CRC failure, has arrived.
    auto finished = [this] {
        for (const PageMessageLog::Message& m : m_log->withId(PageMessage::TableRead))
            if (m.var1.toInt() == TableReadEvent::Table || m.var1.toInt() == TableReadEvent::CrcFailed)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(finished(), kTimeoutMs);
    const QList<PageMessageLog::Message> events = m_log->withId(PageMessage::TableRead);
    int progress = 0;
    for (const PageMessageLog::Message& m : events)
        progress += m.var1.toInt() == TableReadEvent::Progress;
    // One progress event per table entry, 127 in all, including the CRC entry.
    QCOMPARE(progress, 127);
    QCOMPARE(events[0].var2.toString(), QString("已收到参数:1/127"));
    if (badCrc) {
        QCOMPARE(events.last().var1.toInt(), int(TableReadEvent::CrcFailed));
        QCOMPARE(events.last().var2.toString(), QString("已收到参数:127/127,CRC校验不通过"));
    } else {
        // With a passing CRC the next-to-last event carries the pass text, and the last carries
        // the table as a map.
        QCOMPARE(events[events.size() - 2].var2.toString(), QString("已收到参数:127/127,CRC校验通过"));
        const auto table = events.last().var2.value<QMap<quint32, float>>();
        QCOMPARE(table.size(), 127);
        QCOMPARE(table.value(21), m_sim->parameters().value(21));
    }
}

void TestSerialLink::tableWriteStoresTheTable() {
    TestEnvironment::shortenPacing();
    startSimulator();
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);

    QMap<int, float> table;
    // Starts from the simulator's own values for entries 0 to 125, then changes entry 7, drops
    // entry 9 and gives entry 126 a value of its own.
    for (int i = 0; i < 126; ++i)
        table.insert(i, m_sim->parameters().value(i));
    table.insert(7, 42.5f);
    table.remove(9);         // a missing entry is sent as 0.0 and covered by the CRC
    table.insert(126, 1.0f); // the CRC entry is always computed
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(
        WorkerMessage::ParamTable, QVariant::fromValue(WriteParamTable), QVariant::fromValue(table));
    auto code = [this](int wanted) {
        for (const PageMessageLog::Message& m : m_log->withId(PageMessage::TableWrite))
            if (m.var1.toInt() == wanted)
                return true;
        return false;
    };
    // Waits up to 60 s for any of the four endings, so that a wrong ending fails at the next line
    // instead of at the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(code(TableWriteEvent::Done) || code(TableWriteEvent::Interrupted) ||
                                 code(TableWriteEvent::CrcFailed) || code(TableWriteEvent::StoreFailed),
                             60000);
    QVERIFY(code(TableWriteEvent::Done));
    const QList<PageMessageLog::Message> events = m_log->withId(PageMessage::TableWrite);
    QCOMPARE(events.first().var2.toString(), QString("已发送参数0/127"));
    // Events 0 to 126 are one per entry sent, so event 126 reports entry 126 of 127.
    QCOMPARE(events[126].var2.toString(), QString("已发送参数126/127"));
    QCOMPARE(events.last().var2.toString(), QString("发送参数完毕，写入flash成功，已通过CRC校验并保存完毕"));
    QCOMPARE(m_sim->parameters().value(7), 42.5f);
    QCOMPARE(m_sim->parameters().value(9), 0.0f);
    // The CRC entry the simulator holds matches its table, although the test put 1.0 in entry 126.
    QVERIFY(m_sim->parameters().crcMatches());

    // The link reads its port again afterwards.
    m_log->clear();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->count(PageMessage::AhrsRecord) > 0, kTimeoutMs);
}

// Starts a write of an empty table and stops it after three entry messages.
void TestSerialLink::tableWriteStopsOnAbort() {
    startSimulator();
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);

    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ParamTable,
                                                                     QVariant::fromValue(WriteParamTable),
                                                                     QVariant::fromValue(QMap<int, float>{}));
    QTRY_VERIFY_WITH_TIMEOUT(m_log->count(PageMessage::TableWrite) >= 3, kTimeoutMs);
    // The stop is sent through a fresh ParameterService, not through the object that started the
    // write.
    ParameterService().abortTableTransfer();
    QTest::qWait(500);
    const int sent = m_log->count(PageMessage::TableWrite);
    // Fewer than all 127 entries were sent after 500 ms, and the second 500 ms wait shows that no
    // further entries follow.
    QVERIFY(sent < 127);
    QTest::qWait(500);
    QCOMPARE(m_log->count(PageMessage::TableWrite), sent);
    // Aborting ends quietly and leaves the port read by the link.
    m_log->clear();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->count(PageMessage::AhrsRecord) > 0, kTimeoutMs);
}

void TestSerialLink::tableWriteWithoutCrcConfirmationNeverStores() {
    TestEnvironment::shortenPacing();
    SimOptions options;
    options.badTableCrc = true; // the module never confirms the check
    startSimulator(options);
    QList<quint16> commands;
    // Records every command id the simulator receives, so the test can show which commands were
    // sent and which never were.
    connect(m_sim.get(), &ModuleSimulator::commandReceived, this,
            [&commands](quint16 id) { commands << id; });
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);

    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ParamTable,
                                                                     QVariant::fromValue(WriteParamTable),
                                                                     QVariant::fromValue(QMap<int, float>{}));
    auto lastCode = [this] {
        const QList<PageMessageLog::Message> events = m_log->withId(PageMessage::TableWrite);
        return events.isEmpty() ? -1 : events.last().var1.toInt();
    };
    // Waits for a final code: something has been logged, and the last code is neither an entry
    // being sent nor the check in progress.
    QTRY_VERIFY_WITH_TIMEOUT(lastCode() != -1 && lastCode() != TableWriteEvent::EntrySent &&
                                 lastCode() != TableWriteEvent::Verifying,
                             60000);
    QCOMPARE(lastCode(), int(TableWriteEvent::CrcFailed));
    QCOMPARE(m_log->withId(PageMessage::TableWrite).last().var2.toString(), QString("CRC校验不通过"));
    // The check command was sent, but the store command never followed the failed check.
    QVERIFY(commands.contains(Command::VerifyTable));
    QVERIFY(!commands.contains(Command::StoreTable));
}

void TestSerialLink::tableEntryZeroNeedsItsOwnAnswer() {
    SimOptions options;
    options.noAck = {Command::WriteTableEntry};
    startSimulator(options);
    int entrySends = 0;
    connect(m_sim.get(), &ModuleSimulator::commandReceived, this,
            [&entrySends](quint16 id) { entrySends += id == Command::WriteTableEntry; });
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);

    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ParamTable,
                                                                     QVariant::fromValue(WriteParamTable),
                                                                     QVariant::fromValue(QMap<int, float>{}));
    // Entry 0 unanswered is sent again and again; it never counts as acknowledged at once.
    QTRY_VERIFY_WITH_TIMEOUT(entrySends >= 5, kTimeoutMs);
    // No TableWrite message appears, so entry 0 was never reported as sent without an answer.
    QCOMPARE(m_log->count(PageMessage::TableWrite), 0);
    // Stops the resending write so it does not run on past the test.
    ParameterService().abortTableTransfer();
}

void TestSerialLink::aTableReadRightAfterAnotherTakesAWholeAnswer() {
    // On a line paced at its rate each of the module's three answers to a read takes about a
    // third of a second: the first read passes with the first answer, and a read asked for a
    // moment later begins in the middle of the second.
    SimOptions options;
    options.baud = 115200;
    startSimulator(options);
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);

    // 150 ms is under the third of a second one answer takes, so the second read starts while the
    // second answer is still coming in.
    constexpr int kMidAnswerMs = 150;
    QList<int> endings;
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            [&endings](int id, const QVariant& var1, const QVariant&) {
                // Only the two final TableRead events count as an ending.
                if (id != PageMessage::TableRead ||
                    (var1.toInt() != TableReadEvent::Table && var1.toInt() != TableReadEvent::CrcFailed))
                    return;
                endings << var1.toInt();
                // Only the first ending schedules a read, so at most one extra read is asked for
                // and the count stops at 2.
                if (endings.size() == 1) {
                    QTimer::singleShot(kMidAnswerMs, [] {
                        Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(
                            WorkerMessage::ParamTable, QVariant::fromValue(ReadParamTable));
                    });
                }
            });
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ParamTable,
                                                                     QVariant::fromValue(ReadParamTable));
    QTRY_COMPARE_WITH_TIMEOUT(endings.size(), 2, kTimeoutMs);
    // Both reads end with the module's whole table; none with the tail of an earlier answer.
    QCOMPARE(endings, (QList<int>{TableReadEvent::Table, TableReadEvent::Table}));
    const auto table = m_log->withId(PageMessage::TableRead).last().var2.value<QMap<quint32, float>>();
    // The last read delivered all 127 entries, with the simulator's value at index 21.
    QCOMPARE(table.size(), 127);
    QCOMPARE(table.value(21), m_sim->parameters().value(21));
}

void TestSerialLink::anotherCommandsAnswerDoesNotEndAWait() {
    TestEnvironment::shortenPacing();
    SimOptions options;
    // Every get goes unanswered, so each get wait can end only through an unrelated acknowledge.
    options.noAck = {Command::GetParameter};
    startSimulator(options);
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);

    // While the read waits for its get of index 25, a set of index 25 is answered with result 25:
    // sent as the get reaches the module, its answer lands inside the wait however short.
    bool setSent = false;
    connect(m_sim.get(), &ModuleSimulator::commandReceived, this, [&setSent](quint16 id) {
        // setSent limits the interfering set to the first get the simulator sees.
        if (id != Command::GetParameter || setSent)
            return;
        setSent = true;
        // A set of index 25 is sent while the read waits on its get of index 25, so the set's
        // answer carries the same number.
        SerialPortManager::instance()->sendLongCommand(Command::SetParameter, 1.0f, 0, 25, 0, 0, 0);
    });
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ReadParams);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->statusTexts.contains("状态：读取数据失败"), kTimeoutMs);
    QVERIFY(setSent);
    // The first get still failed, so the set's answer did not end that get's wait.
    QCOMPARE(m_log->statusTexts.first(), QString("状态：获取初始数据流状态失败"));
}

void TestSerialLink::recordingStartsAtOnceDuringATableWrite() {
    startSimulator();
    openPanel();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(*m_panel), kTimeoutMs);
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ParamTable,
                                                                     QVariant::fromValue(WriteParamTable),
                                                                     QVariant::fromValue(QMap<int, float>{}));
    QTRY_VERIFY_WITH_TIMEOUT(m_log->count(PageMessage::TableWrite) > 0, kTimeoutMs);

    QTemporaryDir dir;
    const QString path = dir.filePath("during-write.dat");
    // The served link's main recording flag is set before the MainRecording message is sent, and
    // cleared before the closing one.
    SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main) = true;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::MainRecording, path);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, kTimeoutMs);
    // Data reached the file while fewer than 127 entry messages had been logged.
    QVERIFY(m_log->count(PageMessage::TableWrite) < 127); // the write is still running

    SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main) = false;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::MainRecording);
    ParameterService().abortTableTransfer();
}

// Drives the link worker without the panel. openRequested is false by the time the open slot runs.
void TestSerialLink::anOpenReportedAsFailedLeavesThePortClosed() {
    startSimulator();
    LinkWorkerThread link;
    LinkConfig config;
    config.port = m_path;
    link.worker()->context()->setConfig(config);
    link.worker()->context()->openRequested = false; // the panel withdrew its request meanwhile
    int state = -1;
    connect(link.worker(), &LinkWorker::SignalSerialIsOpen, this, [&state](SerialState s) { state = s; });
    link.start(&LinkWorker::slot_open_serial_port);
    // The worker reports SerialOpenFailed, and the port is not left open.
    QTRY_COMPARE_WITH_TIMEOUT(state, int(SerialOpenFailed), kTimeoutMs);
    QVERIFY(!link.worker()->isSerialOpen());
}

void TestSerialLink::aWaitingSequenceEndsWhenTheThreadStops() {
    SimOptions options;
    options.noAck = {Command::GetParameter}; // every get waits its full 3 s
    startSimulator(options);
    int gets = 0;
    connect(m_sim.get(), &ModuleSimulator::commandReceived, this,
            [&gets](quint16 id) { gets += id == Command::GetParameter; });
    // A link worker run without the panel, with its open request set. The read sequence is started
    // only after SerialOpened arrives.
    LinkWorkerThread link;
    LinkConfig config;
    config.port = m_path;
    link.worker()->context()->setConfig(config);
    link.worker()->context()->openRequested = true;
    int state = -1;
    connect(link.worker(), &LinkWorker::SignalSerialIsOpen, this, [&state](SerialState s) { state = s; });
    link.start(&LinkWorker::slot_open_serial_port);
    QTRY_COMPARE_WITH_TIMEOUT(state, int(SerialOpened), kTimeoutMs);

    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ReadParams);
    // The sequence is inside a wait once the simulator has seen a get.
    QTRY_VERIFY_WITH_TIMEOUT(gets > 0, kTimeoutMs);
    // Told to quit, the thread ends within the bound: the sequence stops waiting instead of
    // sending at full speed until its deadlines pass.
    QVERIFY(link.stop());
}

QTEST_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
