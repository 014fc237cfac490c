/*
 * Formats, orders and picks the serial ports that the panels list. sortPorts sets the order, and
 * portNames yields the names to keep between refreshes. choosePort compares those kept names with
 * a new list to spot a newly plugged USB adapter.
 */
#include "portchoice.h"

#include <algorithm>

QString SerialPortEntry::text() const {
    // Example: vendor 0x403 and product 0x6001 give " [0403:6001]": four hex digits, zero-padded.
    QString text = name + " # " + description;
    if (usb)
        text += QStringLiteral(" [%1:%2]")
                    .arg(vendorId, 4, 16, QLatin1Char('0'))
                    .arg(productId, 4, 16, QLatin1Char('0'));
    return text;
}

void sortPorts(QList<SerialPortEntry>& ports) {
    // Stable, so equal entries keep their incoming order. Names compare by QString code units, so
    // "ttyUSB10" sorts before "ttyUSB2".
    std::stable_sort(ports.begin(), ports.end(), [](const SerialPortEntry& a, const SerialPortEntry& b) {
        if (a.usb != b.usb)
            return a.usb;
        return a.name < b.name;
    });
}

QStringList portNames(const QList<SerialPortEntry>& ports) {
    QStringList names;
    for (const SerialPortEntry& port : ports)
        names << port.name;
    return names;
}

QString choosePort(const QList<SerialPortEntry>& ports, const QStringList& previousNames,
                   const QString& current, const QString& lastUsed) {
    const auto find = [&ports](const QString& name) {
        return std::find_if(ports.begin(), ports.end(),
                            [&name](const SerialPortEntry& p) { return p.name == name; });
    };
    const auto selected = find(current);
    const bool adapterSelected = selected != ports.end() && selected->usb;
    // An adapter that is already selected is kept even when another one appears. Otherwise the
    // first new adapter in list order wins.
    if (!adapterSelected) {
        for (const SerialPortEntry& port : ports)
            if (port.usb && !previousNames.contains(port.name))
                return port.name;
    }
    if (selected != ports.end())
        return current;
    if (find(lastUsed) != ports.end())
        return lastUsed;
    // An empty list gives an empty name.
    return ports.isEmpty() ? QString() : ports.first().name;
}
