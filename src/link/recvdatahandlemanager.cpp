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

void RecvDataHandleManager::postToPages(int id, const QVariant& var1, const QVariant& var2) {
    QMutexLocker lock(&m_pendingMutex);
    if (isDisplayOnly(id) && ++m_pendingDisplay > kMaxPendingDisplay) {
        const auto oldest = std::find_if(m_pending.begin(), m_pending.end(),
                                         [](const Pending& m) { return isDisplayOnly(m.id); });
        m_pending.erase(oldest);
        --m_pendingDisplay;
        ++m_dropped;
        if (m_dropLog.pass(0))
            LOG_INFO() << "the window falls behind the stream; display messages dropped so far:" << m_dropped;
    }
    m_pending.push_back({id, var1, var2});
    if (m_pending.size() == 1)
        QMetaObject::invokeMethod(this, &RecvDataHandleManager::deliverPending, Qt::QueuedConnection);
}

void RecvDataHandleManager::deliverPending() {
    std::deque<Pending> batch;
    {
        QMutexLocker lock(&m_pendingMutex);
        batch.swap(m_pending);
        m_pendingDisplay = 0;
    }
    for (const Pending& message : batch)
        Q_EMIT SignalSendMessageToPage(message.id, message.var1, message.var2);
}
