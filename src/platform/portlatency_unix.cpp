/*
 * Reads the tty's latency_timer attribute in sysfs and writes 2 into it when it holds another
 * number; each outcome except a successful write is reported through debugMessage or errorMessage.
 * Only a successful write sets m_done, so a run that was refused or found nothing to do can be
 * repeated.
 */
#include "portlatency.h"

#include <QFile>
#include <QFileInfo>

PortLatency::PortLatency(const QString& portName, QObject* parent) : QObject(parent), m_portName(portName) {}

void PortLatency::run() {
    if (m_done)
        return;
    // /dev/ttyUSB0 and ttyUSB0 both give ttyUSB0, the name the attribute's directory uses.
    const QString tty = QFileInfo(m_portName).fileName();
    QFile attribute(QStringLiteral("/sys/bus/usb-serial/devices/%1/latency_timer").arg(tty));
    if (!attribute.exists()) {
        Q_EMIT debugMessage(
            QStringLiteral("Port %1 doesn't seem to be an FTDI device. No latency tricks will be attempted.")
                .arg(m_portName));
        return;
    }
    if (!attribute.open(QIODevice::ReadOnly)) {
        Q_EMIT errorMessage(QStringLiteral("Failed to read the %1 value for FTDI device %2")
                                .arg(QStringLiteral("LatencyTimer"), m_portName));
        return;
    }
    bool ok = false;
    const int current = attribute.readAll().trimmed().toInt(&ok);
    // Closed so the same QFile can be reopened for writing below.
    attribute.close();
    if (!ok) {
        Q_EMIT errorMessage(QStringLiteral("%1 of %2 has unexpected type %3")
                                .arg(QStringLiteral("LatencyTimer"), m_portName, QStringLiteral("text")));
        return;
    }
    // Already at 2 leaves m_done false, so a later run reads the attribute again.
    if (current == kLatencyMs) {
        Q_EMIT debugMessage(QStringLiteral("LatencyTimer for %1 has already been turned down to %2")
                                .arg(m_portName)
                                .arg(current));
        return;
    }
    if (!attribute.open(QIODevice::WriteOnly) || attribute.write(QByteArray::number(kLatencyMs)) < 0) {
        Q_EMIT errorMessage(QStringLiteral(
            "Port is an FTDI device, but we don't have administrator access to change the latency setting."));
        return;
    }
    m_done = true;
}
