/*
 * Finds SocketCAN interfaces by reading each interface directory's type and flags attributes under
 * a root path that tests can replace, and builds the bring-up command and the user text for an
 * interface that is down.
 */
#include "socketcaninterfaces.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>

namespace socketcan {

namespace {

constexpr int kLinkTypeCan = 280;  // ARPHRD_CAN
constexpr uint kInterfaceUp = 0x1; // IFF_UP

// The mutex guards the path, because setNetRoot and netRoot may run in different threads.
struct Root {
    QMutex mutex;
    QString path = QStringLiteral("/sys/class/net");
};

Root& root() {
    static Root instance;
    return instance;
}

QByteArray attribute(const QString& interfaceDir, const char* name) {
    QFile file(interfaceDir + '/' + QLatin1String(name));
    // A missing or unreadable attribute yields an empty array, which then fails the number parse
    // below.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

} // namespace

void setNetRoot(const QString& path) {
    QMutexLocker lock(&root().mutex);
    root().path = path;
}

QString netRoot() {
    QMutexLocker lock(&root().mutex);
    return root().path;
}

QList<Interface> interfaces() {
    const QDir dir(netRoot());
    QList<Interface> found;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString interfaceDir = dir.filePath(name);
        bool ok = false;
        // The type must both parse and equal 280; anything else, an unreadable file included, is
        // skipped.
        if (attribute(interfaceDir, "type").toInt(&ok) != kLinkTypeCan || !ok)
            continue;
        // flags is read as hexadecimal. Only bit 0 decides up, and a flags file that does not
        // parse counts as down.
        const uint flags = attribute(interfaceDir, "flags").toUInt(&ok, 16);
        found.append({name, ok && (flags & kInterfaceUp)});
    }
    return found;
}

bool isDown(const QString& name) {
    for (const Interface& interface : interfaces())
        if (interface.name == name)
            return !interface.up;
    // An unknown name returns false, so an interface that does not exist is never reported as
    // down.
    return false;
}

QString bringUpCommand(const QString& name, int bitRate) {
    return QStringLiteral("sudo ip link set %1 up type can bitrate %2").arg(name).arg(bitRate);
}

QString downText(const QString& name, int bitRate) {
    return QCoreApplication::translate("socketcan", "CAN 接口 %1 未启动，请先在终端运行：%2")
        .arg(name, bringUpCommand(name, bitRate));
}

} // namespace socketcan
