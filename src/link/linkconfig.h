#pragma once

// Where a link reaches its module: a serial port at a baud rate, or a channel of a CAN plug-in.

#include <QString>

struct LinkConfig {
    bool can = false;
    QString port;
    qint32 baud = 115200;
    // The CAN plug-in; empty keeps the one the process uses.
    QString plugin;
    quint16 channel = 0x51;
    quint16 bitrateCode = 0x0014;
    // The identifier the host transmits on.
    quint32 id = 100;

    // "serial /dev/ttyUSB0" or "can 0x51", as a recording's sidecar names its link.
    QString linkText() const;
    // The baud rate, or the bit-rate code of a CAN link.
    QString rateText() const;
};
