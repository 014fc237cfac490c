#pragma once

// What one link's owner and its worker share across their threads: the link's configuration,
// whether an open was asked for, what the link has seen of its module (byte counters, data seen,
// serial number, the stream's integrity) and which of its recordings run. The worker may outlive its owner by
// a moment, so both hold it by shared pointer.

#include "linkconfig.h"
#include "recordingfiles.h"

#include "core/linkintegrity.h"

#include <QMutex>
#include <QString>
#include <atomic>

class LinkContext {
public:
    // Tells this link apart from every other of the process, in what its worker sends the pages;
    // never 0, which stands for no link.
    quint64 id() const { return m_id; }

    LinkConfig config() const {
        QMutexLocker lock(&m_mutex);
        return m_config;
    }
    void setConfig(const LinkConfig& config) {
        QMutexLocker lock(&m_mutex);
        m_config = config;
    }
    // Serial number text of the module's last version message; empty before one.
    QString serialNumber() const {
        QMutexLocker lock(&m_mutex);
        return m_serialNumber;
    }
    void setSerialNumber(const QString& text) {
        QMutexLocker lock(&m_mutex);
        m_serialNumber = text;
    }

    std::atomic<quint64> recvBytes{0};
    std::atomic<quint64> sentBytes{0};
    // Set before the worker opens the port: it reports a failure while the flag is clear.
    std::atomic<bool> openRequested{false};
    // A message was dispatched since the link opened.
    std::atomic<bool> dataSeen{false};
    LinkIntegrity integrity;

    // Whether a recording runs: set by the page that switches it, with its request to the worker,
    // and cleared by the worker when it ends the link's recordings.
    std::atomic<bool>& recording(RecordingFiles::Slot slot) { return m_recording[slot]; }
    bool anyRecording() const {
        for (const std::atomic<bool>& on : m_recording)
            if (on)
                return true;
        return false;
    }

private:
    static inline std::atomic<quint64> s_lastId{0};
    const quint64 m_id = ++s_lastId;
    std::atomic<bool> m_recording[RecordingFiles::SlotCount] = {};
    mutable QMutex m_mutex;
    LinkConfig m_config;
    QString m_serialNumber;
};
