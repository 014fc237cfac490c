/*
 * Returns SocketCAN as the default CAN layer on Unix builds.
 */
#include "canplugin.h"

QString defaultCanPlugin() {
    return QStringLiteral("socketcan");
}
