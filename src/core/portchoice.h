#pragma once

// The serial ports the panels list and which one the serial panel selects. USB adapters come
// first (the module is almost always behind one), each with its description and VID:PID, so a
// user tells two adapters apart; the machine's own ports (ttyS0) and extra paths follow.

#include <QList>
#include <QString>
#include <QStringList>

struct SerialPortEntry {
    QString name;        // what the port is opened by: "ttyUSB0", "COM3", "/dev/pts/7"
    QString description; // "FT232R USB UART"
    quint16 vendorId = 0;
    quint16 productId = 0;
    bool usb = false;

    // "ttyUSB0 # FT232R USB UART [0403:6001]": the name, then what the user recognises it by.
    QString text() const;
};

// USB adapters first, then the rest, each group by name.
void sortPorts(QList<SerialPortEntry>& ports);

QStringList portNames(const QList<SerialPortEntry>& ports);

// The port to select in a refreshed list: a USB adapter that was just plugged in while no
// adapter is selected; else the selected port while it is still there; else the one used last;
// else the first. previousNames is the list as it was before the refresh.
QString choosePort(const QList<SerialPortEntry>& ports, const QStringList& previousNames,
                   const QString& current, const QString& lastUsed);
