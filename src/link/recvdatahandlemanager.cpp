/*
 * Gathers messages from link worker threads into one locked queue and hands them to the pages in
 * order, in the hub's own thread. postToPages and postRecordBytes append straight to m_pending
 * under m_pendingMutex, or, inside a Batch, to the thread-local t_batched, which the outermost
 * Batch destructor moves into the queue under one lock. scheduleDelivery posts one queued
 * deliverPending call at a time, or leaves display-only messages to the single-shot pull timer
 * that a delivery of display messages restarts. appendPending caps waiting display messages by
 * dropping the oldest, and deliverPending swaps the queue out and emits each message.
 */
#include "recvdatahandlemanager.h"

#include "core/log.h"
#include "core/protocolids.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QThread>
#include <algorithm>

RecvDataHandleManager* RecvDataHandleManager::instance() {
    // Built once by the first caller, in any thread; moving it to the application's thread makes
    // queued deliverPending calls and the pull timer run there.
    static RecvDataHandleManager* hub = [] {
        auto* created = new RecvDataHandleManager;
        if (QCoreApplication::instance())
            created->moveToThread(QCoreApplication::instance()->thread());
        return created;
    }();
    return hub;
}

// The timer is the hub's child, so it follows the hub into the application's thread.
RecvDataHandleManager::RecvDataHandleManager() : m_pullTimer(new QTimer(this)) {
    m_pullTimer->setSingleShot(true);
    m_pullTimer->setInterval(kDefaultDisplayPullMs);
    connect(m_pullTimer, &QTimer::timeout, this, &RecvDataHandleManager::deliverPending);
}

void RecvDataHandleManager::setDisplayPullIntervalMs(int ms) {
    m_pullTimer->setInterval(ms);
}

bool RecvDataHandleManager::hasPending() const {
    QMutexLocker lock(&m_pendingMutex);
    return !m_pending.empty();
}

namespace {
// How deep the calling thread is in batches.
thread_local int t_batchDepth = 0;
// The link the calling thread posts for.
thread_local quint64 t_link = 0;

// Only these ids count toward kMaxPendingDisplay, may be dropped, and leave a delivery non-urgent.
bool isDisplayOnly(int id) {
    switch (id) {
    case PageMessage::AhrsRecord:
    case PageMessage::AhrsRecordRepeat:
    case PageMessage::ArrayRecord:
    case PageMessage::PedestrianRecord:
    case PageMessage::CalibRecord:
    case PageMessage::ReceivedBytes:
        return true;
    default:
        return false;
    }
}
} // namespace

thread_local std::vector<RecvDataHandleManager::Pending> RecvDataHandleManager::t_batched;

void RecvDataHandleManager::setThreadLink(quint64 link) {
    t_link = link;
}

void RecvDataHandleManager::postToPages(int id, const QVariant& var1, const QVariant& var2) {
    // Inside a batch the message waits in the thread's own vector without the lock; t_link is read
    // now, at posting time.
    if (t_batchDepth > 0) {
        t_batched.push_back({t_link, id, var1, var2, nullptr});
        return;
    }
    QMutexLocker lock(&m_pendingMutex);
    appendPending({t_link, id, var1, var2, nullptr});
    scheduleDelivery(!isDisplayOnly(id));
}

void RecvDataHandleManager::postRecordBytes(std::initializer_list<int> ids, int type, const void* record,
                                            int size) {
    Q_ASSERT(std::all_of(ids.begin(), ids.end(), isDisplayOnly));
    // Outside a batch the record becomes one QVariant shared by every id, so ids {A, B} make two
    // queue entries.
    if (t_batchDepth == 0) {
        const QVariant var1(type, record);
        for (int id : ids)
            postToPages(id, var1, 0);
        return;
    }
    RecordRun* run = t_batched.empty() ? nullptr : t_batched.back().run.get();
    // A record joins the batch's last entry only if it is a run of the same type and the same ids
    // in the same order; any other message in between starts a new run, which keeps order with
    // other messages.
    if (!run || run->type != type || !std::equal(run->ids.begin(), run->ids.end(), ids.begin(), ids.end())) {
        Pending message;
        message.link = t_link;
        message.run = std::make_unique<RecordRun>();
        run = message.run.get();
        run->ids.assign(ids);
        run->type = type;
        run->size = size;
        t_batched.push_back(std::move(message));
    }
    run->bytes.append(static_cast<const char*>(record), size);
}

// A run counts records times ids, so 5 records for 2 ids count 10; a plain message counts 1 when
// display-only, else 0.
int RecvDataHandleManager::displayMessagesIn(const Pending& message) {
    if (message.run)
        return message.run->records() * int(message.run->ids.size());
    return isDisplayOnly(message.id) ? 1 : 0;
}

// Called with m_pendingMutex held; the count rises before the cap check so the new message is
// included.
void RecvDataHandleManager::appendPending(Pending&& message) {
    m_pendingDisplay += displayMessagesIn(message);
    m_pending.push_back(std::move(message));
    if (m_pendingDisplay <= kMaxPendingDisplay)
        return;
    // E.g. 9,998 waiting plus a 5-record run for one id makes 10,003, and the three oldest display
    // messages go, one record at a time within runs.
    while (m_pendingDisplay > kMaxPendingDisplay)
        dropOldestDisplayMessage();
    if (m_dropLog.pass(0))
        LOG_INFO() << "the window falls behind the stream; display messages dropped so far:" << m_dropped;
}

void RecvDataHandleManager::dropOldestDisplayMessage() {
    // Messages counting 0 are passed over, so answers, events and link states stay queued.
    const auto oldest = std::find_if(m_pending.begin(), m_pending.end(),
                                     [](const Pending& m) { return displayMessagesIn(m) > 0; });
    // A plain message or one-record run goes whole; a longer run loses only its first record's
    // bytes and that record's ids.size() messages.
    if (!oldest->run || oldest->run->records() == 1) {
        const int messages = displayMessagesIn(*oldest);
        m_pendingDisplay -= messages;
        m_dropped += quint64(messages);
        m_pending.erase(oldest);
        return;
    }
    // A run loses its oldest record, as all of that record's messages.
    RecordRun& run = *oldest->run;
    run.bytes.remove(0, run.size);
    m_pendingDisplay -= int(run.ids.size());
    m_dropped += quint64(run.ids.size());
}

void RecvDataHandleManager::scheduleDelivery(bool urgent) {
    // Messages appended meanwhile ride along, as deliverPending takes the whole queue.
    if (m_deliveryPosted)
        return;
    // Waiting for the pull saves waking the pages' thread; its own posts (a replay) wake nothing.
    const bool waitForPull = m_pullArmed && !urgent && m_pendingDisplay < kMaxPendingDisplay / 2 &&
                             QThread::currentThread() != thread();
    if (waitForPull)
        return;
    m_deliveryPosted = true;
    QMetaObject::invokeMethod(this, &RecvDataHandleManager::deliverPending, Qt::QueuedConnection);
}

RecvDataHandleManager::Batch::Batch() {
    ++t_batchDepth;
}

RecvDataHandleManager::Batch::~Batch() {
    // Inner batches and an empty batch return without taking the hub's lock.
    if (--t_batchDepth > 0 || t_batched.empty())
        return;
    RecvDataHandleManager* hub = instance();
    QMutexLocker lock(&hub->m_pendingMutex);
    bool urgent = false;
    for (Pending& message : t_batched) {
        // Any message counting no display message makes the flush urgent.
        urgent = urgent || displayMessagesIn(message) == 0;
        hub->appendPending(std::move(message));
    }
    t_batched.clear();
    hub->scheduleDelivery(urgent);
}

void RecvDataHandleManager::deliverPending() {
    std::deque<Pending> batch;
    bool displayTaken = false;
    {
        QMutexLocker lock(&m_pendingMutex);
        // Swapping under the lock lets workers keep posting while signals are emitted without it.
        batch.swap(m_pending);
        displayTaken = m_pendingDisplay > 0;
        // After a delivery of answers alone the pull is not armed, so the next display post wakes
        // the thread at once.
        m_pullArmed = displayTaken;
        m_pendingDisplay = 0;
        m_deliveryPosted = false;
    }
    ++m_deliveries;
    if (displayTaken)
        m_pullTimer->start();
    const quint64 pageLink = m_pageLink;
    const bool linkHeard =
        isSignalConnected(QMetaMethod::fromSignal(&RecvDataHandleManager::SignalLinkMessage));
    const QVariant zero(0);
    for (const Pending& message : batch) {
        // Messages of no link, and every message while the page link is 0, go to the pages; others
        // only to SignalLinkMessage listeners.
        const bool forPages = message.link == 0 || pageLink == 0 || message.link == pageLink;
        if (!forPages && !linkHeard)
            continue;
        auto send = [&](int id, const QVariant& var1, const QVariant& var2) {
            if (forPages)
                Q_EMIT SignalSendMessageToPage(id, var1, var2);
            if (linkHeard)
                Q_EMIT SignalLinkMessage(message.link, id, var1, var2);
        };
        if (!message.run) {
            send(message.id, message.var1, message.var2);
            continue;
        }
        const RecordRun& run = *message.run;
        // Each record is rebuilt as a QVariant of the run's type from its slice of bytes and sent
        // once per id, in post order.
        for (int offset = 0; offset < run.bytes.size(); offset += run.size) {
            const QVariant record(run.type, run.bytes.constData() + offset);
            for (int id : run.ids)
                send(id, record, zero);
        }
    }
}
