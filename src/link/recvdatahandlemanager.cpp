#include "recvdatahandlemanager.h"

#include "core/log.h"
#include "core/protocolids.h"

#include <QCoreApplication>
#include <algorithm>

RecvDataHandleManager* RecvDataHandleManager::instance() {
    static RecvDataHandleManager* hub = [] {
        auto* created = new RecvDataHandleManager;
        if (QCoreApplication::instance())
            created->moveToThread(QCoreApplication::instance()->thread());
        return created;
    }();
    return hub;
}

namespace {
// How deep the calling thread is in batches.
thread_local int t_batchDepth = 0;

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

void RecvDataHandleManager::postToPages(int id, const QVariant& var1, const QVariant& var2) {
    if (t_batchDepth > 0) {
        t_batched.push_back({id, var1, var2});
        return;
    }
    QMutexLocker lock(&m_pendingMutex);
    appendPending({id, var1, var2});
    scheduleDelivery();
}

void RecvDataHandleManager::appendPending(Pending&& message) {
    if (isDisplayOnly(message.id) && ++m_pendingDisplay > kMaxPendingDisplay) {
        const auto oldest = std::find_if(m_pending.begin(), m_pending.end(),
                                         [](const Pending& m) { return isDisplayOnly(m.id); });
        m_pending.erase(oldest);
        --m_pendingDisplay;
        ++m_dropped;
        if (m_dropLog.pass(0))
            LOG_INFO() << "the window falls behind the stream; display messages dropped so far:" << m_dropped;
    }
    m_pending.push_back(std::move(message));
}

void RecvDataHandleManager::scheduleDelivery() {
    if (m_deliveryScheduled)
        return;
    m_deliveryScheduled = true;
    QMetaObject::invokeMethod(this, &RecvDataHandleManager::deliverPending, Qt::QueuedConnection);
}

RecvDataHandleManager::Batch::Batch() {
    ++t_batchDepth;
}

RecvDataHandleManager::Batch::~Batch() {
    if (--t_batchDepth > 0 || t_batched.empty())
        return;
    RecvDataHandleManager* hub = instance();
    QMutexLocker lock(&hub->m_pendingMutex);
    for (Pending& message : t_batched)
        hub->appendPending(std::move(message));
    t_batched.clear();
    hub->scheduleDelivery();
}

void RecvDataHandleManager::deliverPending() {
    std::deque<Pending> batch;
    {
        QMutexLocker lock(&m_pendingMutex);
        batch.swap(m_pending);
        m_pendingDisplay = 0;
        m_deliveryScheduled = false;
    }
    for (const Pending& message : batch)
        Q_EMIT SignalSendMessageToPage(message.id, message.var1, message.var2);
}
