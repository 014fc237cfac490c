#include "threadstop.h"

#include "log.h"

#include <QThread>

bool stopThreadWithin(QThread* thread, int timeoutMs) {
    // Connected before the quit, so a thread that ends just after the time-out still goes.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->quit();
    if (thread->wait(timeoutMs)) {
        delete thread;
        return true;
    }
    LOG_INFO() << "worker thread did not stop in time; it is left to end on its own";
    // A parent deleting it while it still runs would abort the program.
    thread->setParent(nullptr);
    return false;
}
