/*
 * Asks access() about the port's device file: first whether it exists, then whether this user may
 * read and write it.
 */
#include "portaccess.h"

#include <QFile>
#include <cerrno>
#include <unistd.h>

PortRefusal portRefusal(const QString& portName) {
    // ttyUSB0 becomes /dev/ttyUSB0.
    const QString path = portName.startsWith('/') ? portName : QStringLiteral("/dev/") + portName;
    const QByteArray file = QFile::encodeName(path);
    if (::access(file.constData(), F_OK) != 0)
        return PortRefusal::Missing;
    if (::access(file.constData(), R_OK | W_OK) != 0 && errno == EACCES)
        return PortRefusal::AccessDenied;
    return PortRefusal::Unknown;
}
