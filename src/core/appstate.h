#pragma once

// Process-wide state shared by the GUI thread and the worker threads.

#include "linkintegrity.h"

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

extern SharedText g_portName;         // written by the serial panel, read when the port opens
extern SharedText g_baudRateText;     // the same for the baud rate
extern SharedText g_serialNumberText; // device serial number from the last version message

extern std::atomic<quint64> g_recvBytes; // shown and reset by the main window's status bar
extern std::atomic<quint64> g_sentBytes;

extern std::atomic<bool> g_portOpenRequested; // an open was requested by a panel
extern std::atomic<bool> g_dataSeen;          // a message was dispatched since the link opened
extern std::atomic<bool> g_ahrsRecording;
extern std::atomic<bool> g_imu33Recording;
extern std::atomic<bool> g_peopleNavRecording;
extern std::atomic<bool> g_assistantRecording;
extern std::atomic<bool> g_upgradeRunning;
extern std::atomic<bool> g_upgradeCancel;
extern std::atomic<bool> g_stationRunning; // the station page is testing units
extern std::atomic<bool> g_stationStop;    // asked from outside the page: stop every unit
extern std::atomic<int> g_batchConfirm;
// The open link's measurement stream: fed by the link worker, shown by the window.
extern LinkIntegrity g_linkIntegrity;
