#pragma once

// Process-wide state shared by the GUI thread and the worker threads.

#include "ackslot.h"

#include <QMutex>
#include <QString>
#include <atomic>

// A text written by one thread and read by others.
class SharedText {
public:
    QString get() const {
        QMutexLocker lock(&m_mutex);
        return m_text;
    }
    void set(const QString& text) {
        QMutexLocker lock(&m_mutex);
        m_text = text;
    }

private:
    mutable QMutex m_mutex;
    QString m_text;
};

extern std::atomic<bool> requestBusy;  // parameter-table request running
extern std::atomic<bool> requestAbort; // parameter-table request to be aborted
// The module's last acknowledge, for sequences that run outside the worker (the parameter pass).
extern AckSlot g_lastAck;
