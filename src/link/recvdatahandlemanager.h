#pragma once

#include "core/repeatgate.h"
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <deque>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

// Worker to pages: decoded messages and link events. Every page filters by id. Each message
// carries the link it came from: the pages hear the link that serves them, tools may hear all.
class RecvDataHandleManager : public QObject {
    Q_OBJECT
public:
    // The hub lives in the application's main thread, whichever thread asks first.
    static RecvDataHandleManager* instance();

    // Hands a page message over from a link worker's thread. Messages reach the pages in
    // the hub's thread, in order, in batches: one cross-thread event per batch rather than
    // one per message keeps a fast stream from costing the worker more than its parsing.
    void postToPages(int id, const QVariant& var1 = QVariant(), const QVariant& var2 = QVariant());

    // Hands over a stream record by value, as each of the display messages `ids` with the record
    // as var1 and 0 as var2. Within a batch, records of one kind that follow one another travel as
    // one block of bytes and become QVariants in the hub's thread: a fast stream then costs the
    // worker no heap object per record, and the pages' thread frees none made in another thread.
    template <typename Record> void postRecordToPages(std::initializer_list<int> ids, const Record& record) {
        static_assert(std::is_trivially_copyable<Record>::value, "records travel as their bytes");
        postRecordBytes(ids, qMetaTypeId<Record>(), &record, int(sizeof record));
    }

    // Messages posted from the calling thread come from this link (a LinkContext id); a link's
    // worker thread says so as it starts. Other threads (a replay) post as no link, 0.
    static void setThreadLink(quint64 link);
    // The link whose messages reach the pages, besides those of no link; 0: every link's.
    void setPageLink(quint64 link) { m_pageLink = link; }

    // Held by a worker while it takes in one read: the read's messages are gathered in the
    // worker's thread and join the queue, taking its lock once, when the batch ends. Without it
    // the queue's lock was contended, and a pages' thread that kept up could be woken, for every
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

    // A stream's records need not wake the pages' thread for every read: after taking display
    // messages it comes back for more on its own within this interval, while answers, events,
    // link states, a queue half way to the limit above and posts from its own thread still have
    // it take the queue at once. No page draws faster than 50 Hz, so 10 ms keeps every refresh
    // current, and a 1000 Hz stream wakes the window 100 times a second instead of 1000.
    static constexpr int kDefaultDisplayPullMs = 10;
    void setDisplayPullIntervalMs(int ms);
    // How often the pages' thread has taken the queue.
    quint64 deliveries() const { return m_deliveries; }
    // Whether messages wait for the pages' thread: false once it has taken every one posted.
    bool hasPending() const;

    // Set by ReplayPlayer while a recording plays through the pages: the connection panels then
    // refuse to open a link, whose stream and commands would mix into the recording's.
    void setReplayRunning(bool running) { m_replayRunning = running; }
    bool replayRunning() const { return m_replayRunning; }

Q_SIGNALS:
    // For the pages: the messages of the page link and of no link.
    void SignalSendMessageToPage(int id, QVariant var1 = QVariant(), QVariant var2 = QVariant());
    // Every message, with the link it came from (0: none).
    void SignalLinkMessage(quint64 link, int id, QVariant var1, QVariant var2);
    void SignalResetPage();
    void SignalCloseApp();

private:
    // Records of one type, one after the other in `bytes`, each to be sent as every one of `ids`.
    struct RecordRun {
        std::vector<int> ids;
        int type = 0;
        int size = 0;
        QByteArray bytes;
        int records() const { return bytes.size() / size; }
    };
    // One message, or a run of records when `run` is set.
    struct Pending {
        quint64 link = 0;
        int id = 0;
        QVariant var1;
        QVariant var2;
        std::unique_ptr<RecordRun> run;
    };

    RecvDataHandleManager();
    void postRecordBytes(std::initializer_list<int> ids, int type, const void* record, int size);
    static int displayMessagesIn(const Pending& message);
    void deliverPending();
    // All three under m_pendingMutex; a delivery is scheduled after something was appended,
    // `urgent` when that was more than display messages.
    void appendPending(Pending&& message);
    void dropOldestDisplayMessage();
    void scheduleDelivery(bool urgent);

    // The messages of the calling thread's open batch.
    static thread_local std::vector<Pending> t_batched;

    mutable QMutex m_pendingMutex;
    std::deque<Pending> m_pending;
    int m_pendingDisplay = 0;
    bool m_deliveryPosted = false; // a queued call to deliverPending is on its way
    bool m_pullArmed = false;      // m_pullTimer runs: the hub's thread comes back on its own
    QTimer* m_pullTimer;
    std::atomic<quint64> m_deliveries{0};
    std::atomic<quint64> m_dropped{0};
    std::atomic<bool> m_replayRunning{false};
    std::atomic<quint64> m_pageLink{0};
    RepeatGate m_dropLog;
};
