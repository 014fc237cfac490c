#pragma once

// One link worker (a ImuLinkWorker) and the thread it runs in, from creation to the end
// of the thread. The serial panel, the CAN panel and a command-line session each hold one.

#include "link/linkworker.h"

class QThread;

class LinkWorkerThread {
public:
    using OpenSlot = void (LinkWorker::*)();

    // Creates the worker; it stays in the caller's thread until start().
    LinkWorkerThread();
    // Stops the thread.
    ~LinkWorkerThread();
    LinkWorkerThread(const LinkWorkerThread&) = delete;
    LinkWorkerThread& operator=(const LinkWorkerThread&) = delete;

    // For signal connections; they are made before start() so no early report is missed.
    // Null once stopped.
    LinkWorker* worker() const { return m_worker; }

    // Moves the worker to a new thread and starts it; open (the serial open or the CAN
    // connection) runs as soon as the thread does.
    void start(OpenSlot open);

    // Quits the thread and waits a bounded time; false when it did not end in time. The
    // worker is deleted in its own thread as that thread finishes, later when it was stuck.
    bool stop();

private:
    LinkWorker* m_worker = nullptr;
    QThread* m_thread = nullptr;
};
