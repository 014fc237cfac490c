// The hand-over of page messages from a link worker: a window that falls behind loses only the
// oldest display messages, never an answer, and the order holds; a worker's batch arrives whole
// when it ends; records handed over by value arrive as the same messages as any other; a stream's
// records wait for the pages' thread to come back for them, answers do not; every message says
// which link it came from, and the pages hear the link that serves them and posts of no link.

#include "core/metatypes.h"
#include "core/payloadrecords.h"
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
    void recordsArriveAsTheirMessagesInOrder();
    void aWindowFallingBehindRecordsLosesWholeOldestRecords();
    void recordsWaitForThePullAndAnswersDoNot();
    void messagesSayWhichLinkTheyCameFrom_data();
    void messagesSayWhichLinkTheyCameFrom();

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

namespace {
AhrsData recordAt(quint32 timeUs) {
    AhrsData record;
    record.time_us = timeUs;
    return record;
}

// What reached the pages, one text per message: "id:value".
struct Heard {
    QStringList messages;
    QObject context; // disconnects at the end of the test

    Heard() {
        QObject::connect(
            RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, &context,
            [this](int id, const QVariant& var1, const QVariant& var2) {
                if (var1.userType() == qMetaTypeId<AhrsData>()) {
                    QCOMPARE(var2, QVariant(0));
                    messages << QStringLiteral("%1:%2").arg(id).arg(var1.value<AhrsData>().time_us);
                } else if (var1.userType() == qMetaTypeId<PeopleNavPayload>()) {
                    messages << QStringLiteral("%1:%2").arg(id).arg(var1.value<PeopleNavPayload>().timeMs);
                } else if (id == PageMessage::TableRead) {
                    messages << QStringLiteral("%1:%2").arg(id).arg(var1.toInt());
                }
            });
    }
};

QString message(int id, int value) {
    return QStringLiteral("%1:%2").arg(id).arg(value);
}

// Posts as a link worker does, from a thread other than the pages' one.
template <typename Post> void postFromWorker(Post post) {
    std::unique_ptr<QThread> worker(QThread::create(post));
    worker->start();
    QVERIFY(worker->wait(5000));
}
} // namespace

void TestRecvDataHandleManager::recordsArriveAsTheirMessagesInOrder() {
    registerMetaTypes();
    RecvDataHandleManager* hub = RecvDataHandleManager::instance();
    Heard heard;
    PeopleNavPayload step;
    step.timeMs = 7;
    {
        const RecvDataHandleManager::Batch read;
        hub->postRecordToPages({PageMessage::AhrsRecord, PageMessage::AhrsRecordRepeat}, recordAt(1));
        hub->postRecordToPages({PageMessage::AhrsRecord, PageMessage::AhrsRecordRepeat}, recordAt(2));
        hub->postToPages(PageMessage::TableRead, 3, QString());
        hub->postRecordToPages({PageMessage::AhrsRecord}, recordAt(4));
        hub->postRecordToPages({PageMessage::PedestrianRecord}, step);
        hub->postRecordToPages({PageMessage::AhrsRecord, PageMessage::AhrsRecordRepeat}, recordAt(5));
    }
    hub->postRecordToPages({PageMessage::AhrsRecord, PageMessage::AhrsRecordRepeat}, recordAt(6)); // no batch
    const QStringList expected{
        message(PageMessage::AhrsRecord, 1),       message(PageMessage::AhrsRecordRepeat, 1),
        message(PageMessage::AhrsRecord, 2),       message(PageMessage::AhrsRecordRepeat, 2),
        message(PageMessage::TableRead, 3),        message(PageMessage::AhrsRecord, 4),
        message(PageMessage::PedestrianRecord, 7), message(PageMessage::AhrsRecord, 5),
        message(PageMessage::AhrsRecordRepeat, 5), message(PageMessage::AhrsRecord, 6),
        message(PageMessage::AhrsRecordRepeat, 6)};
    QTRY_COMPARE(heard.messages, expected);
}

void TestRecvDataHandleManager::aWindowFallingBehindRecordsLosesWholeOldestRecords() {
    registerMetaTypes();
    RecvDataHandleManager* hub = RecvDataHandleManager::instance();
    const quint64 droppedBefore = hub->droppedDisplayMessages();
    constexpr int kLimit = RecvDataHandleManager::kMaxPendingDisplay;
    constexpr int kRecordsPerRead = 37;              // reads do not divide the limit
    constexpr int kReads = kLimit / kRecordsPerRead; // twice the limit in messages
    Heard heard;
    // Nothing is delivered while this loop runs: the window is busy.
    quint32 time = 0;
    for (int read = 0; read < kReads; ++read) {
        const RecvDataHandleManager::Batch batch;
        for (int i = 0; i < kRecordsPerRead; ++i)
            hub->postRecordToPages({PageMessage::AhrsRecord, PageMessage::AhrsRecordRepeat},
                                   recordAt(time++));
        hub->postToPages(PageMessage::TableRead, read, QString());
    }
    const int answers = kReads;
    QTRY_COMPARE(heard.messages.size(), kLimit + answers);
    // Every record that stayed came whole, and they are the newest ones, in order.
    QStringList expected;
    const quint32 firstKept = time - kLimit / 2;
    for (quint32 t = firstKept; t < time; ++t) {
        if (t % kRecordsPerRead == 0 && t > 0)
            expected << message(PageMessage::TableRead, int(t / kRecordsPerRead) - 1);
        expected << message(PageMessage::AhrsRecord, int(t))
                 << message(PageMessage::AhrsRecordRepeat, int(t));
    }
    expected << message(PageMessage::TableRead, kReads - 1);
    const QStringList recordsAndLaterAnswers = heard.messages.mid(heard.messages.size() - expected.size());
    QCOMPARE(recordsAndLaterAnswers, expected);
    // The answers before them all arrived too.
    for (int i = 0; i < heard.messages.size() - expected.size(); ++i)
        QCOMPARE(heard.messages[i], message(PageMessage::TableRead, i));
    QCOMPARE(hub->droppedDisplayMessages() - droppedBefore, quint64(2 * time - kLimit));
}

void TestRecvDataHandleManager::recordsWaitForThePullAndAnswersDoNot() {
    registerMetaTypes();
    RecvDataHandleManager* hub = RecvDataHandleManager::instance();
    Heard heard;
    const auto postRecord = [hub](quint32 time) {
        postFromWorker([=] { hub->postRecordToPages({PageMessage::AhrsRecord}, recordAt(time)); });
    };
    const auto postAnswer = [hub](int value) {
        postFromWorker([=] { hub->postToPages(PageMessage::TableRead, value, QString()); });
    };
    // An answer taken alone leaves the pages' thread waiting for nothing.
    postAnswer(0);
    QTRY_COMPARE(heard.messages.size(), 1);

    constexpr int kHourMs = 60 * 60 * 1000;
    hub->setDisplayPullIntervalMs(kHourMs);
    // The first record wakes the pages' thread; the next one waits for it to come back.
    postRecord(1);
    QTRY_COMPARE(heard.messages.size(), 2);
    postRecord(2);
    QTest::qWait(50);
    QCOMPARE(heard.messages.size(), 2);
    // An answer comes at once, after the record that waited.
    postAnswer(3);
    QTRY_COMPARE(heard.messages.size(), 4);
    // The last record of a stream comes with nothing posted after it.
    hub->setDisplayPullIntervalMs(20);
    postRecord(4);
    QTRY_COMPARE(heard.messages.size(), 5);
    hub->setDisplayPullIntervalMs(RecvDataHandleManager::kDefaultDisplayPullMs);
    QCOMPARE(heard.messages,
             (QStringList{message(PageMessage::TableRead, 0), message(PageMessage::AhrsRecord, 1),
                          message(PageMessage::AhrsRecord, 2), message(PageMessage::TableRead, 3),
                          message(PageMessage::AhrsRecord, 4)}));
}

void TestRecvDataHandleManager::messagesSayWhichLinkTheyCameFrom_data() {
    QTest::addColumn<quint64>("pageLink");
    QTest::addColumn<QList<quint64>>("heardByPages");
    QTest::newRow("every link serves") << quint64(0) << QList<quint64>{0, 7, 9};
    QTest::newRow("link 7 serves") << quint64(7) << QList<quint64>{0, 7};
    QTest::newRow("link 9 serves") << quint64(9) << QList<quint64>{0, 9};
}

void TestRecvDataHandleManager::messagesSayWhichLinkTheyCameFrom() {
    QFETCH(quint64, pageLink);
    QFETCH(QList<quint64>, heardByPages);
    RecvDataHandleManager* hub = RecvDataHandleManager::instance();
    hub->setPageLink(pageLink);
    QList<quint64> toPages;   // the link each record or answer names, as the pages heard them
    QList<quint64> withLinks; // the link the hub said, then the link the record or answer names
    QObject receiver;
    connect(hub, &RecvDataHandleManager::SignalSendMessageToPage, &receiver,
            [&](int id, const QVariant& var1, const QVariant&) {
                if (id == PageMessage::AhrsRecord)
                    toPages << var1.value<AhrsData>().time_us;
                else if (id == PageMessage::TableRead)
                    toPages << var1.toULongLong();
            });
    connect(hub, &RecvDataHandleManager::SignalLinkMessage, &receiver,
            [&](quint64 link, int id, const QVariant& var1, const QVariant&) {
                if (id == PageMessage::AhrsRecord)
                    withLinks << link << var1.value<AhrsData>().time_us;
                else if (id == PageMessage::TableRead)
                    withLinks << link << var1.toULongLong();
            });
    // Two link workers post a record in a batch and an answer outside one; the window posts too.
    for (quint64 link : {7, 9}) {
        std::unique_ptr<QThread> worker(QThread::create([hub, link] {
            RecvDataHandleManager::setThreadLink(link);
            {
                const RecvDataHandleManager::Batch read;
                AhrsData record{};
                record.time_us = quint32(link);
                hub->postRecordToPages({PageMessage::AhrsRecord}, record);
            }
            hub->postToPages(PageMessage::TableRead, link, QString());
        }));
        worker->start();
        QVERIFY(worker->wait(5000));
    }
    hub->postToPages(PageMessage::TableRead, 0, QString());
    QTRY_COMPARE(withLinks.size(), 10);
    hub->setPageLink(0);

    QCOMPARE(withLinks, (QList<quint64>{7, 7, 7, 7, 9, 9, 9, 9, 0, 0}));
    QList<quint64> expected; // each link's record and answer, then the window's answer
    for (quint64 link : {7, 7, 9, 9, 0})
        if (heardByPages.contains(link))
            expected << link;
    QCOMPARE(toPages, expected);
}

QTEST_GUILESS_MAIN(TestRecvDataHandleManager)
#include "tst_recvdatahandlemanager.moc"
