// A link worker's lifetime: the chosen slot runs as its thread starts, and stopping deletes
// the worker, in its own thread when it was started.

#include "link/linkworkerthread.h"
#include "support/testenvironment.h"

#include <QPointer>
#include <QThread>
#include <QtTest>

namespace {
constexpr int kTimeoutMs = 10000;
}

class TestLinkWorkerThread : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stopDeletesTheWorker_data();
    void stopDeletesTheWorker();
    void rawBufferSendsAreNoSlots();

private:
    TestEnvironment m_environment;
};

void TestLinkWorkerThread::stopDeletesTheWorker_data() {
    QTest::addColumn<bool>("started");
    QTest::newRow("started") << true;
    QTest::newRow("never started") << false;
}

void TestLinkWorkerThread::stopDeletesTheWorker() {
    QFETCH(bool, started);
    LinkWorkerThread link;
    QPointer<LinkWorker> worker = link.worker();
    QVERIFY(worker);
    QThread* deletedIn = nullptr;
    connect(worker, &QObject::destroyed, [&deletedIn] { deletedIn = QThread::currentThread(); });
    if (started) {
        // Closing a port never opened is harmless and reports "closed" from the worker's thread.
        int state = -1;
        connect(worker, &LinkWorker::SignalSerialIsOpen, this, [&state](SerialState s) { state = s; });
        link.start(&LinkWorker::slot_close_serial_port);
        QTRY_COMPARE_WITH_TIMEOUT(state, int(SerialClosed), kTimeoutMs);
    }

    QVERIFY(link.stop());
    QVERIFY(worker.isNull());
    QVERIFY(!link.worker());
    QVERIFY(deletedIn);
    QCOMPARE(deletedIn == QThread::currentThread(), !started);
    QVERIFY(link.stop()); // stopping again is harmless
}

// A queued call to one of these would carry a pointer that may be gone when it runs.
void TestLinkWorkerThread::rawBufferSendsAreNoSlots() {
    const QMetaObject& worker = LinkWorker::staticMetaObject;
    QCOMPARE(worker.indexOfMethod("slot_send_data(uint8_t*,uint)"), -1);
    QCOMPARE(worker.indexOfMethod("PCan_Send(uint8_t*,uint)"), -1);
    QVERIFY(worker.indexOfSlot("slot_send_data(QByteArray)") >= 0); // buffers cross threads as copies
}

QTEST_GUILESS_MAIN(TestLinkWorkerThread)
#include "tst_linkworkerthread.moc"
