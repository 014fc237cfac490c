#include "linkworkerthread.h"

#include "link/imulinkworker.h"
#include "link/recvdatahandlemanager.h"

#include "core/threadstop.h"

#include <QThread>

LinkWorkerThread::LinkWorkerThread() : m_worker(new ImuLinkWorker) {}

LinkWorkerThread::~LinkWorkerThread() {
    stop();
}

void LinkWorkerThread::start(OpenSlot open) {
    m_thread = new QThread;
    // The system's name of the thread, so a profiler or /proc tells the link apart.
    m_thread->setObjectName(QStringLiteral("LinkWorker"));
    m_worker->moveToThread(m_thread);
    // Before the open: what the worker tells the pages says which link it came from.
    QObject::connect(m_thread, &QThread::started, m_worker,
                     [link = m_worker->context()->id()] { RecvDataHandleManager::setThreadLink(link); });
    QObject::connect(m_thread, &QThread::started, m_worker, open);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start(QThread::InheritPriority);
}

bool LinkWorkerThread::stop() {
    bool ended = true;
    if (m_thread)
        ended = stopThreadWithin(m_thread, kThreadStopTimeoutMs);
    else
        delete m_worker; // never started: it is still in this thread
    m_thread = nullptr;
    m_worker = nullptr;
    return ended;
}
