#pragma once

// Turns the USB serial adapter's latency timer down to 2 ms so small frames are not
// held back by the adapter (an FTDI chip waits 16 ms by default). Windows keeps the
// setting in the FTDI driver's registry key, Linux in the tty's sysfs attribute.

#include <QObject>
#include <QString>

class PortLatency : public QObject {
    Q_OBJECT
public:
    explicit PortLatency(const QString& portName, QObject* parent = nullptr);

    static constexpr int kLatencyMs = 2;

    // Runs once per object: later calls do nothing after a success.
    void run();
    bool done() const { return m_done; }

Q_SIGNALS:
    void debugMessage(QString message);
    void errorMessage(QString message);

private:
    QString m_portName;
    bool m_done = false;
};
