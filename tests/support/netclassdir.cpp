/*
 * Builds an interface folder under root holding a "type" file in decimal and a "flags" file in
 * hex, the form NetClassCanDevice parses.
 */
#include "netclassdir.h"

#include <QDir>
#include <QFile>

bool addNetInterface(const QString& root, const QString& name, int type, uint flags) {
    const QString dir = root + '/' + name;
    if (!QDir().mkpath(dir))
        return false;
    QFile typeFile(dir + "/type");
    // The type file is written first and the flags only if that succeeded; any failed step returns
    // false. Flags 0xc1 are written as "0xc1" plus a newline.
    return typeFile.open(QIODevice::WriteOnly) && typeFile.write(QByteArray::number(type) + '\n') > 0 &&
           setNetInterfaceFlags(root, name, flags);
}

bool setNetInterfaceFlags(const QString& root, const QString& name, uint flags) {
    QFile flagsFile(root + '/' + name + "/flags");
    return flagsFile.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           flagsFile.write("0x" + QByteArray::number(flags, 16) + '\n') > 0;
}
