#pragma once

// The version panel's seven values, as the window and the command-line tool show them.

#include "payloadrecords.h"

#include <QString>
#include <QStringList>

struct VersionTexts {
    QString firmware;
    QString hardware;
    QString board;
    QString configFault;
    QString calibFault;
    QString masterSlave;
    QString serialNumber; // 24 lower-case hexadecimal digits

    // "固件版本：<value>" ... "序列号：<value>", in panel order.
    QStringList labelledLines() const;
};

VersionTexts versionTexts(const VersionPayload& version);
