/*
 * Formats a link for recording sidecars: CAN channel and bit-rate code as zero-padded hex, serial
 * port and baud as plain text.
 */
#include "linkconfig.h"

QString LinkConfig::linkText() const {
    if (can)
        return QStringLiteral("can 0x%1").arg(channel, 2, 16, QLatin1Char('0'));
    return QStringLiteral("serial ") + port;
}

QString LinkConfig::rateText() const {
    if (can)
        return QStringLiteral("0x%1").arg(bitrateCode, 4, 16, QLatin1Char('0'));
    return QString::number(baud);
}
