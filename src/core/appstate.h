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

extern SharedText g_currentToolTitle; // title of the menu entry last chosen

extern std::atomic<bool> g_upgradeRunning;
extern std::atomic<bool> g_replayRunning; // a recording plays through the pages: no link may open
extern std::atomic<bool> g_upgradeCancel;
extern std::atomic<bool> g_stationRunning; // the station page is testing units
extern std::atomic<bool> g_stationStop;    // asked from outside the page: stop every unit
extern std::atomic<int> g_batchConfirm;
extern std::atomic<bool> requestBusy;  // parameter-table request running
extern std::atomic<bool> requestAbort; // parameter-table request to be aborted
extern std::atomic<bool> g_appExiting; // the main window is closing; also stops a running decode
extern std::atomic<bool> g_appClosing; // quit flag: waiting sequences end the process
// The module's last acknowledge, for sequences that run outside the worker (the parameter pass).
extern AckSlot g_lastAck;
