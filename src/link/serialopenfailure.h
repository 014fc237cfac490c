#pragma once

// What the user reads when a serial port could not be opened: for a port this user may not open,
// the port and the fix; for one that is gone, that it is gone; otherwise that it is busy or broken.

#include <QString>

QString serialOpenFailureText(const QString& portName);
