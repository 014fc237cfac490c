#pragma once

// Lists the serial ports in a thread of its own and reports the list in the owner's thread: the
// system's device list (udev, the registry) takes tens of milliseconds, and more on a busy
// machine, which the window's thread must not spend. One scan at a time: a request while one
// runs is dropped, its result is on the way.

#include "core/portchoice.h"

#include <QList>
#include <QObject>
#include <QThreadPool>

class SerialPortScan : public QObject {
    Q_OBJECT
public:
    explicit SerialPortScan(QObject* parent = nullptr);
    // Waits for a scan still running: it takes no longer than one listing.
    ~SerialPortScan() override;

    // Lists what SerialPortManager::ports() lists, with the extra ports as they are now.
    void start();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void finished(const QList<SerialPortEntry>& ports);

private:
    // Its own thread: the global pool may be taken by long work (a cyclic send, an analysis).
    QThreadPool m_thread;
    bool m_running = false;
};
