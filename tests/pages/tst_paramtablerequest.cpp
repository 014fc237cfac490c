// The parameter table page's request logic without a window: the guards, the write that needs
// a freshly shown table, the events of a transfer with the time-out they restart or stop, and
// the time-out itself, on a timer the test steps.

#include "core/metatypes.h"
#include "core/protocolids.h"
#include "link/serialportmanager.h"
#include "link/parameterservice.h"
#include "pages/paramtable/paramtablerequest.h"
#include "support/servedlink.h"
#include "support/testenvironment.h"

#include <QtTest>
#include <optional>

namespace {

// Drives ParamTableRequest through a SteppedTimer, which only records whether it runs and how
// often it was restarted, while the test calls timeOut itself. Each test builds a request over
// such a timer and feeds it events with takeEvent, which hands back the table on a Table event and
// nothing on the transfer events tested. The test then checks the status text,
// ParameterService::requestRunning and the timer. The guards read the served link's dataSeen flag
// and whether a ParameterService::RunningRequest is alive, and init resets the process state and
// the served link before each test.
class SteppedTimer : public ParamTableRequest::Timer {
public:
    void restart() override {
        running = true;
        ++restarts;
    }
    void stop() override { running = false; }

    bool running = false;
    int restarts = 0;
};

// Keys 0 to 126, each holding its key plus 0.5, so every value differs and a swapped or lost entry
// shows in a comparison.
ParamTableMap fullTable() {
    ParamTableMap table;
    for (quint32 i = 0; i < 127; ++i)
        table.insert(i, float(i) + 0.5f);
    return table;
}

} // namespace

// Registers Refusal so it can serve as a QTest data column type.
Q_DECLARE_METATYPE(ParamTableRequest::Refusal)

class TestParamTableRequest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void guards_data();
    void guards();
    void readBlanksTheLoadedTable();
    void tableEventLoadsAndEnds();
    void writeNeedsAFreshTable();
    void transferEvents_data();
    void transferEvents();
    void timeOutAbortsTheTransfer();
    void restoreLeavesNoTimeOutRunning();
    void valueColumn();

private:
    TestEnvironment m_env;
};

void TestParamTableRequest::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
}

void TestParamTableRequest::guards_data() {
    QTest::addColumn<bool>("dataSeen");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<ParamTableRequest::Refusal>("refusal");
    // With nothing heard the answer is NotConnected even when busy, so the connection check takes
    // precedence over the busy check.
    QTest::newRow("nothing heard") << false << false << ParamTableRequest::Refusal::NotConnected;
    QTest::newRow("nothing heard, busy") << false << true << ParamTableRequest::Refusal::NotConnected;
    QTest::newRow("busy") << true << true << ParamTableRequest::Refusal::Busy;
    QTest::newRow("free") << true << false << ParamTableRequest::Refusal::None;
}

void TestParamTableRequest::guards() {
    QFETCH(bool, dataSeen);
    QFETCH(bool, busy);
    QFETCH(ParamTableRequest::Refusal, refusal);
    SerialPortManager::instance()->servedLink()->dataSeen = dataSeen;
    // The emplaced RunningRequest is what the busy rows depend on; it ends with this function's
    // scope, so later tests start free.
    std::optional<ParameterService::RunningRequest> running;
    if (busy)
        running.emplace();
    QCOMPARE(ParamTableRequest::checkCanRequest(), refusal);
}

void TestParamTableRequest::readBlanksTheLoadedTable() {
    SteppedTimer timer;
    ParamTableRequest request(timer);
    QCOMPARE(request.status(), QString("状态：N/A"));
    QVERIFY(
        request.takeEvent(PageMessage::TableRead, TableReadEvent::Table, QVariant::fromValue(fullTable())));
    QVERIFY(request.tableLoaded());

    request.beginRead();
    QVERIFY(ParameterService::requestRunning());
    QVERIFY(timer.running);
    // The values read "N/A" until the next table: writing them would zero the module.
    QVERIFY(!request.tableLoaded());
    QCOMPARE(request.beginWrite(), ParamTableRequest::Refusal::TableNotLoaded);
}

void TestParamTableRequest::tableEventLoadsAndEnds() {
    SteppedTimer timer;
    ParamTableRequest request(timer);
    request.beginRead();
    // A Table event ends the read: it hands back the table it carried, marks the table loaded,
    // ends the running request and stops the timer.
    const std::optional<ParamTableMap> table =
        request.takeEvent(PageMessage::TableRead, TableReadEvent::Table, QVariant::fromValue(fullTable()));
    QVERIFY(table);
    QCOMPARE(*table, fullTable());
    QVERIFY(request.tableLoaded());
    QVERIFY(!ParameterService::requestRunning());
    QVERIFY(!timer.running);
}

void TestParamTableRequest::writeNeedsAFreshTable() {
    SteppedTimer timer;
    ParamTableRequest request(timer);
    QCOMPARE(request.beginWrite(), ParamTableRequest::Refusal::TableNotLoaded);
    QVERIFY(!ParameterService::requestRunning());
    QVERIFY(!timer.running);

    // Only a loaded table lets a write begin.
    request.takeEvent(PageMessage::TableRead, TableReadEvent::Table, QVariant::fromValue(fullTable()));
    QCOMPARE(request.beginWrite(), ParamTableRequest::Refusal::None);
    QVERIFY(ParameterService::requestRunning());
    QVERIFY(timer.running);
    QCOMPARE(request.status(), QString("正在设置参数....,若无响应,则重启设备"));

    // A finished write uses up the table: a further write is refused until a new table is read.
    request.takeEvent(PageMessage::TableWrite, TableWriteEvent::Done, QString("done"));
    QVERIFY(!ParameterService::requestRunning());
    QCOMPARE(request.beginWrite(), ParamTableRequest::Refusal::TableNotLoaded);
}

void TestParamTableRequest::transferEvents_data() {
    QTest::addColumn<int>("message");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("busyAfter");
    QTest::addColumn<bool>("timerAfter");
    const int read = PageMessage::TableRead;
    const int write = PageMessage::TableWrite;
    QTest::newRow("read progress") << read << int(TableReadEvent::Progress) << true << true;
    QTest::newRow("read CRC passed") << read << int(TableReadEvent::CrcPassed) << true << false;
    QTest::newRow("read CRC failed") << read << int(TableReadEvent::CrcFailed) << false << false;
    QTest::newRow("entry sent") << write << int(TableWriteEvent::EntrySent) << true << true;
    QTest::newRow("verifying") << write << int(TableWriteEvent::Verifying) << true << true;
    QTest::newRow("storing") << write << int(TableWriteEvent::Storing) << true << true;
    QTest::newRow("interrupted") << write << int(TableWriteEvent::Interrupted) << false << false;
    QTest::newRow("write CRC failed") << write << int(TableWriteEvent::CrcFailed) << false << false;
    QTest::newRow("store failed") << write << int(TableWriteEvent::StoreFailed) << false << false;
    QTest::newRow("done") << write << int(TableWriteEvent::Done) << false << false;
}

void TestParamTableRequest::transferEvents() {
    QFETCH(int, message);
    QFETCH(int, code);
    QFETCH(bool, busyAfter);
    QFETCH(bool, timerAfter);
    SteppedTimer timer;
    ParamTableRequest request(timer);
    request.beginRead();
    // Restarts are counted from after beginRead, so the comparison below sees only the restart the
    // event causes.
    const int restarts = timer.restarts;
    // None of these events carries a table, so takeEvent returns nothing, and the event's text
    // becomes the status as it stands.
    QVERIFY(!request.takeEvent(message, code, QString("text of the event")));
    QCOMPARE(timer.restarts, restarts + 1); // every event is news
    QCOMPARE(request.status(), QString("text of the event"));
    // Progress-type events keep the transfer and the timer running. A read whose CRC passed stays
    // running with its timer stopped. Failures, an interruption and Done end both.
    QCOMPARE(ParameterService::requestRunning(), busyAfter);
    QCOMPARE(timer.running, timerAfter);
    QVERIFY(!request.tableLoaded());
}

void TestParamTableRequest::timeOutAbortsTheTransfer() {
    SteppedTimer timer;
    ParamTableRequest request(timer);
    request.takeEvent(PageMessage::TableRead, TableReadEvent::Table, QVariant::fromValue(fullTable()));
    QCOMPARE(request.beginWrite(), ParamTableRequest::Refusal::None);
    request.takeEvent(PageMessage::TableWrite, TableWriteEvent::EntrySent, QString("已发送参数0/127"));

    // The time-out aborts the write midway, sets its own status and ends the running request.
    request.timeOut();
    QCOMPARE(request.status(), QString("请求超时"));
    QVERIFY(!ParameterService::requestRunning());
    // init left dataSeen false, so it is set here to make the check depend only on the busy state,
    // which the time-out cleared.
    SerialPortManager::instance()->servedLink()->dataSeen = true;
    QCOMPARE(ParamTableRequest::checkCanRequest(), ParamTableRequest::Refusal::None);
}

void TestParamTableRequest::restoreLeavesNoTimeOutRunning() {
    SteppedTimer timer;
    ParamTableRequest request(timer);
    request.beginRestore();
    QVERIFY(ParameterService::requestRunning());
    // A restore never starts the time-out: the restart count stays 0 from begin through sent to
    // end.
    request.restoreSent();
    QCOMPARE(request.status(), QString("命令发送成功"));
    request.endRestore();
    QVERIFY(!ParameterService::requestRunning());
    QVERIFY(!timer.running);
    QCOMPARE(timer.restarts, 0);
}

void TestParamTableRequest::valueColumn() {
    ParamTableMap table;
    table.insert(0, 1030.0f);
    table.insert(8, 0.012f);
    // A two-entry table still yields 127 texts with five decimals each, and keys absent from the
    // table read 0.00000.
    const QStringList texts = ParamTableRequest::valueTexts(table);
    QCOMPARE(texts.size(), 127);
    QCOMPARE(texts[0], QString("1030.00000"));
    QCOMPARE(texts[8], QString("0.01200"));
    QCOMPARE(texts[1], QString("0.00000"));

    QStringList edited = texts;
    edited[3] = "N/A";
    edited[4] = "101";
    // tableToWrite turns all 127 texts back into floats keyed 0 to 126, taking N/A as 0 and a
    // plain integer text as its value.
    const QMap<int, float> written = ParamTableRequest::tableToWrite(edited);
    QCOMPARE(written.size(), 127);
    QCOMPARE(written.firstKey(), 0);
    QCOMPARE(written.lastKey(), 126);
    QCOMPARE(written[0], 1030.0f);
    QCOMPARE(written[3], 0.0f);
    QCOMPARE(written[4], 101.0f);
}

QTEST_GUILESS_MAIN(TestParamTableRequest)
#include "tst_paramtablerequest.moc"
