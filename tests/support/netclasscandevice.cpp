/*
 * A QCanBusDevice that connects without any I/O. For each written frame, it reads the interface's
 * flags file under its own directory to decide whether the write succeeds. standInForSocketCan
 * installs a maker that returns this device whenever the "socketcan" plug-in is asked for, and
 * fails for any other plug-in name.
 */
#include "netclasscandevice.h"

#include "link/canadapter.h"

#include <QFile>

namespace {

// Bit 0 of the flags value, the bit that marks the interface as up.
constexpr uint kInterfaceUp = 0x1;

} // namespace

NetClassCanDevice::NetClassCanDevice(const QString& netRoot, const QString& interfaceName)
    : m_flagsPath(netRoot + '/' + interfaceName + "/flags") {}

bool NetClassCanDevice::open() {
    setState(QCanBusDevice::ConnectedState);
    return true;
}

void NetClassCanDevice::close() {
    setState(QCanBusDevice::UnconnectedState);
}

bool NetClassCanDevice::writeFrame(const QCanBusFrame& frame) {
    if (state() != QCanBusDevice::ConnectedState || !frame.isValid())
        return false;
    QFile flags(m_flagsPath);
    bool ok = false;
    // An unreadable or unparsable flags file counts as down. With 0xc1, 0xc1 & 0x1 is 1 and the
    // frame is written; with 0x40 the result is 0, and the write fails with "Network is down".
    const uint value = flags.open(QIODevice::ReadOnly) ? flags.readAll().trimmed().toUInt(&ok, 16) : 0;
    if (!ok || !(value & kInterfaceUp)) {
        setError(QStringLiteral("Network is down"), QCanBusDevice::WriteError);
        return false;
    }
    // The frame goes nowhere; framesWritten(1) only reports success to listeners.
    Q_EMIT framesWritten(1);
    return true;
}

QString NetClassCanDevice::interpretErrorFrame(const QCanBusFrame&) {
    return QString();
}

void NetClassCanDevice::standInForSocketCan(const QString& netRoot) {
    // Any other plug-in name fills *error and returns null; socketcan gets a new device bound to
    // netRoot and the requested interface.
    pcan::setDeviceMaker([netRoot](const QString& plugin, const QString& interfaceName, QString* error) {
        if (plugin != QLatin1String("socketcan")) {
            *error = QStringLiteral("no such plug-in: %1").arg(plugin);
            return static_cast<QCanBusDevice*>(nullptr);
        }
        return static_cast<QCanBusDevice*>(new NetClassCanDevice(netRoot, interfaceName));
    });
}
