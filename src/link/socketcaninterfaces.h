#pragma once

// The kernel's CAN network interfaces (SocketCAN: a USB-CAN adapter's driver gives can0, can1,
// ...) as the network class directory of sysfs lists them, with whether each is up. Qt's
// socketcan plug-in connects to an interface that is down and then hears nothing, so the CAN
// layer checks here first and tells the user the command that brings it up.

#include <QList>
#include <QString>

namespace socketcan {

struct Interface {
    QString name;
    bool up = false;
};

// The directory listing the network interfaces; "/sys/class/net" unless a test gives its own.
void setNetRoot(const QString& root);
QString netRoot();

// The CAN interfaces (link type 280), by name.
QList<Interface> interfaces();
// Whether the named interface exists and is down.
bool isDown(const QString& name);

// "sudo ip link set can0 up type can bitrate 1000000"
QString bringUpCommand(const QString& name, int bitRate);
// What the user reads when an interface is down: its name and the command that brings it up.
QString downText(const QString& name, int bitRate);

} // namespace socketcan
