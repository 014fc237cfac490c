#pragma once

// Why a serial port could not be opened, as far as the operating system can tell: its device
// file is gone, or this user may not open it. A port held by another program or a broken
// adapter is not told apart from other failures.

#include <QString>

enum class PortRefusal { Unknown, Missing, AccessDenied };

// portName as the port list gives it ("ttyUSB0", "COM3") or a device path ("/dev/pts/7").
PortRefusal portRefusal(const QString& portName);
