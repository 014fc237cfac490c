#pragma once

// A network class directory of our own, shown as the kernel's /sys/class/net shows its
// interfaces: one folder per interface holding its link type (280: CAN) and flags (0x1: up).

#include <QString>

constexpr int kLinkTypeCan = 280;
constexpr uint kFlagsDown = 0x40;
constexpr uint kFlagsUp = 0xc1;

// False when the files cannot be written.
bool addNetInterface(const QString& root, const QString& name, int type, uint flags);
// Sets an interface's flags, as `ip link set ... up` or `down` does. False when it cannot.
bool setNetInterfaceFlags(const QString& root, const QString& name, uint flags);
