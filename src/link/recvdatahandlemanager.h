#pragma once

#include "core/repeatgate.h"
#include <QMutex>
#include <QObject>
#include <QVariant>

#include <atomic>
#include <deque>
#include <vector>

// Worker to pages: decoded messages and link events. Every page filters by id.
class RecvDataHandleManager : public QObject {
    Q_OBJECT
public:
    // The hub lives in the application's main thread, whichever thread asks first.
    static RecvDataHandleManager* instance();

    // Hands a page message over from a link worker's thread. Messages reach the pages in
    // the hub's thread, in order, in batches: one cross-thread event per batch rather than
    // one per message keeps a fast stream from costing the worker more than its parsing.
    void postToPages(int id, const QVariant& var1 = QVariant(), const QVariant& var2 = QVariant());

    // Held by a worker while it takes in one read: the read's messages are gathered in the
    // worker's thread and join the queue, and wake the hub's thread, once when the batch ends.
    // Without it a pages' thread that kept up was woken, and the queue's lock contended, for every
    // record of a fast stream.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

    // A window that falls behind a fast stream must not make the queue (and the delay) grow
    // without end: past this many waiting display messages (records and raw bytes that pages only
    // show) the oldest of them is dropped. Answers, events and link states are never dropped.
    static constexpr int kMaxPendingDisplay = 10000;
    quint64 droppedDisplayMessages() const { return m_dropped; }

Q_SIGNALS:
    void SignalSendMessageToPage(int id, QVariant var1 = QVariant(), QVariant var2 = QVariant());
    void SignalResetPage();
    void SignalCloseApp();

private:
    struct Pending {
        int id;
        QVariant var1;
        QVariant var2;
    };

    RecvDataHandleManager() = default;
    void deliverPending();
    // Both under m_pendingMutex; a delivery is scheduled after something was appended.
    void appendPending(Pending&& message);
    void scheduleDelivery();

    // The messages of the calling thread's open batch.
    static thread_local std::vector<Pending> t_batched;

    QMutex m_pendingMutex;
    std::deque<Pending> m_pending;
    int m_pendingDisplay = 0;
    bool m_deliveryScheduled = false;
    std::atomic<quint64> m_dropped{0};
    RepeatGate m_dropLog;
};
