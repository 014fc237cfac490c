/*
 * Runs SerialPortManager::listPorts on a private one-thread pool and hands the list back through a
 * queued call, which clears m_running before emitting finished.
 */
#include "serialportscan.h"

#include "serialportmanager.h"

#include <QMetaObject>

SerialPortScan::SerialPortScan(QObject* parent) : QObject(parent) {
    m_thread.setMaxThreadCount(1);
}

SerialPortScan::~SerialPortScan() {
    m_thread.waitForDone();
}

void SerialPortScan::start() {
    if (m_running)
        return;
    m_running = true;
    // The extra ports are copied here in the owner's thread, so the task never touches the
    // manager.
    const QStringList extraPorts = SerialPortManager::instance()->extraPorts();
    m_thread.start([this, extraPorts] {
        const QList<SerialPortEntry> ports = SerialPortManager::listPorts(extraPorts);
        // Queued to this object's thread; dropped with the object if it goes first.
        QMetaObject::invokeMethod(
            this,
            [this, ports] {
                // Cleared before the signal, so a slot on finished may call start again at once.
                m_running = false;
                Q_EMIT finished(ports);
            },
            Qt::QueuedConnection);
    });
}
