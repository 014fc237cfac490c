#pragma once

// The host's end of the simulator's pseudo-terminal: opens the device like a serial port
// (raw mode), collects the module's frames and writes host frames.

#include "framecollector.h"

#include <QObject>
#include <QString>

class QSocketNotifier;

class PtyHost : public QObject {
    Q_OBJECT
public:
    explicit PtyHost(QObject* parent = nullptr);
    ~PtyHost() override;

    // With a baud rate (one of the standard ones, 9600 .. 921600) the terminal is set to it
    // as a serial port would be; with 0 the rate is left as it is.
    bool open(const QString& path, quint32 baud = 0);
    void close();
    // Writes all bytes; false when the device is gone.
    bool write(const QByteArray& bytes);

    FrameCollector frames;
    quint64 bytesReceived = 0;

Q_SIGNALS:
    // The device vanished or failed (read error or hang-up).
    void deviceLost();

private:
    void readAvailable();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
