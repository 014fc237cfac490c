// The parameter service against modules on real pseudo-terminal links: an acknowledge answers
// only a wait on the link it came from, and a stop asked of one table write is not the next one's.

#include "core/protocolids.h"
#include "link/imulinkworker.h"
#include "link/parameterservice.h"
#include "link/serialportmanager.h"
#include "support/pagemessagelog.h"
#include "support/simulatorlink.h"
#include "support/testenvironment.h"

#include <QPointer>
#include <QTimer>
#include <QtTest>

namespace {

constexpr int kTimeoutMs = 10000;
constexpr quint32 kIndex = 13;
constexpr float kValue = 90.5f;

ImuLinkWorker* servingWorker() {
    return qobject_cast<ImuLinkWorker*>(SerialPortManager::instance()->worker());
}

int entriesSent(const PageMessageLog& log) {
    int sent = 0;
    for (const PageMessageLog::Message& m : log.withId(PageMessage::TableWrite))
        sent += m.var1.toInt() == TableWriteEvent::EntrySent;
    return sent;
}

} // namespace

class TestParameterService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void anAcknowledgeAnswersOnlyItsOwnLink();
    void aStoppedWriteDoesNotStopTheNext();

private:
    TestEnvironment m_env;
};

void TestParameterService::initTestCase() {
    QVERIFY(m_env.isValid());
}

void TestParameterService::init() {
    TestEnvironment::resetProcessState();
    TestEnvironment::shortenPacing();
}

void TestParameterService::anAcknowledgeAnswersOnlyItsOwnLink() {
    SimulatorLink other;
    QVERIFY(other.connect());
    const QPointer<ImuLinkWorker> otherWorker = servingWorker();
    QVERIFY(otherWorker);
    const std::shared_ptr<ParameterLinkState> otherState = otherWorker->parameterState();
    // The link opened last serves the pages: the service speaks to this one, whose module
    // acknowledges no value.
    SimOptions silent;
    silent.noAck = {Command::SetParameter};
    SimulatorLink served(silent);
    QVERIFY(served.connect());
    QVERIFY(servingWorker() != otherWorker);

    // Meanwhile the other module is set the very same value, and acknowledges it, again and again.
    QTimer otherSets;
    connect(&otherSets, &QTimer::timeout, otherWorker.data(), [worker = otherWorker.data()] {
        worker->slot_send_cmd_long(
            QVariantList{int(Command::SetParameter), kValue, 0.0f, kIndex, 0u, 0u, 0u});
    });
    otherSets.start(20);
    QVERIFY(
        QTest::qWaitFor([&] { return otherState->ack.answers(Command::SetParameter, kIndex); }, kTimeoutMs));
    otherState->ack.clear();
    int otherAnswers = 0;
    ParameterService service([&] {
        if (otherState->ack.answers(Command::SetParameter, kIndex)) {
            ++otherAnswers;
            otherState->ack.clear();
        }
        return false;
    });
    QCOMPARE(service.setValues({{kIndex, kValue}}), 0);
    otherSets.stop();
    QVERIFY2(otherAnswers > 0, "the other module answered nothing while the service waited");
}

void TestParameterService::aStoppedWriteDoesNotStopTheNext() {
    SimulatorLink link;
    QVERIFY(link.connect());
    PageMessageLog log;
    ParameterService service;
    service.requestTableWrite({});
    QVERIFY(PageMessageLog::waitFor([&log] { return entriesSent(log) >= 3; }, kTimeoutMs));
    service.abortTableTransfer();
    QTest::qWait(300);
    const int sent = entriesSent(log);
    QVERIFY(sent < 127);

    // A new write goes past entry 0 whatever the last one was told.
    log.clear();
    ParameterService().requestTableWrite({});
    QVERIFY(PageMessageLog::waitFor([&log] { return entriesSent(log) >= 3; }, kTimeoutMs));
    QCOMPARE(log.withId(PageMessage::TableWrite).first().var2.toString(), QString("已发送参数0/127"));
    service.abortTableTransfer();
}

QTEST_MAIN(TestParameterService)
#include "tst_parameterservice.moc"
