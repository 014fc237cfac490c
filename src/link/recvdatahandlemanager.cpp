#include "recvdatahandlemanager.h"

#include <QCoreApplication>

RecvDataHandleManager* RecvDataHandleManager::instance() {
    static RecvDataHandleManager* hub = [] {
        auto* created = new RecvDataHandleManager;
        if (QCoreApplication::instance())
            created->moveToThread(QCoreApplication::instance()->thread());
        return created;
    }();
    return hub;
}

void RecvDataHandleManager::postToPages(int id, const QVariant& var1, const QVariant& var2) {
    QMutexLocker lock(&m_pendingMutex);
    m_pending.push_back({id, var1, var2});
    if (m_pending.size() == 1)
        QMetaObject::invokeMethod(this, &RecvDataHandleManager::deliverPending, Qt::QueuedConnection);
}

void RecvDataHandleManager::deliverPending() {
    std::vector<PageMessage> batch;
    {
        QMutexLocker lock(&m_pendingMutex);
        batch.swap(m_pending);
    }
    for (const PageMessage& message : batch)
        Q_EMIT SignalSendMessageToPage(message.id, message.var1, message.var2);
}
