// The hand-over of page messages from a link worker: a window that falls behind loses only the
// oldest display messages, never an answer, and the order holds; a worker's batch arrives whole
// when it ends.

#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "support/testenvironment.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>
#include <memory>

class TestRecvDataHandleManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aWindowFallingBehindLosesOnlyTheOldestDisplayMessages();
    void aBatchArrivesWhenItEnds();

private:
    TestEnvironment m_environment;
};

void TestRecvDataHandleManager::aWindowFallingBehindLosesOnlyTheOldestDisplayMessages() {
    RecvDataHandleManager* hub = RecvDataHandleManager::instance();
    constexpr int kLimit = RecvDataHandleManager::kMaxPendingDisplay;
    constexpr int kRecords = 3 * kLimit;
    QList<int> records;
    QList<int> answers;
    QObject receiver; // disconnects at the end of the test
    connect(hub, &RecvDataHandleManager::SignalSendMessageToPage, &receiver,
            [&](int id, const QVariant& var1, const QVariant&) {
                if (id == PageMessage::AhrsRecord)
                    records << var1.toInt();
                else if (id == PageMessage::TableRead)
                    answers << var1.toInt();
            });
    // Nothing is delivered while this loop runs: the window is busy.
    for (int i = 0; i < kRecords; ++i) {
        hub->postToPages(PageMessage::AhrsRecord, i, 0);
        if (i % 1000 == 0)
            hub->postToPages(PageMessage::TableRead, i, QString());
    }
    QTRY_COMPARE(records.size(), kLimit);
    QCOMPARE(records.first(), kRecords - kLimit); // the newest ones stayed
    QCOMPARE(records.last(), kRecords - 1);
    QCOMPARE(answers.size(), kRecords / 1000);
    for (int i = 0; i < answers.size(); ++i)
        QCOMPARE(answers[i], i * 1000);
    QCOMPARE(hub->droppedDisplayMessages(), quint64(kRecords - kLimit));

    // Once the window keeps up again, nothing more is dropped.
    hub->postToPages(PageMessage::AhrsRecord, -1, 0);
    QTRY_COMPARE(records.last(), -1);
    QCOMPARE(hub->droppedDisplayMessages(), quint64(kRecords - kLimit));
}

void TestRecvDataHandleManager::aBatchArrivesWhenItEnds() {
    RecvDataHandleManager* hub = RecvDataHandleManager::instance();
    QList<int> received;
    QObject receiver;
    connect(hub, &RecvDataHandleManager::SignalSendMessageToPage, &receiver,
            [&](int id, const QVariant& var1, const QVariant&) {
                if (id == PageMessage::AhrsRecord || id == PageMessage::TableRead)
                    received << var1.toInt();
            });
    QSemaphore posted;
    QSemaphore ended;
    // A worker thread takes in a read: records and an answer, in a batch with one nested in it.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        {
            const RecvDataHandleManager::Batch read;
            hub->postToPages(PageMessage::AhrsRecord, 1, 0);
            {
                const RecvDataHandleManager::Batch inner;
                hub->postToPages(PageMessage::TableRead, 2, QString());
            }
            hub->postToPages(PageMessage::AhrsRecord, 3, 0);
            posted.release();
            ended.acquire();
        }
        hub->postToPages(PageMessage::AhrsRecord, 4, 0);
    }));
    worker->start();
    posted.acquire();
    QTest::qWait(50);
    const QList<int> beforeTheEnd = received;
    ended.release();
    QVERIFY(worker->wait(5000));
    QVERIFY(beforeTheEnd.isEmpty()); // not even the inner batch's end delivers
    QTRY_COMPARE(received, (QList<int>{1, 2, 3, 4}));
}

QTEST_GUILESS_MAIN(TestRecvDataHandleManager)
#include "tst_recvdatahandlemanager.moc"
