/*
 * Resolves the firmware key. current() returns a key put in force by useForThisProcess first, then
 * one parsed from the setting, and the development key only when the setting is blank. The process
 * key sits in a mutex-guarded global, so one thread may set it while others read it. fromHex and
 * fromFile return an empty array for anything but exactly 64 hexadecimal digits.
 */
#include "firmwarekey.h"

#include "settingmanager.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>

namespace {

// For development modules and the simulator; products carry theirs in the setting.
const char kDevelopmentKeyHex[] = "3f7a1c9e52b04d8816e2a7c5093bd4f1"
                                  "6c28e9a05d71b3f48e0a6c29d57f1b34";

QMutex g_keyMutex;
QByteArray g_processKey; // empty: not set

bool isHexDigit(QChar c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

QByteArray FirmwareKey::fromHex(const QString& text) {
    const QString digits = text.trimmed();
    if (digits.size() != 2 * kKeySize)
        return QByteArray();
    // Each character is checked because QByteArray::fromHex skips characters that are not hex
    // digits instead of failing.
    for (const QChar c : digits) {
        if (!isHexDigit(c))
            return QByteArray();
    }
    return QByteArray::fromHex(digits.toLatin1());
}

QByteArray FirmwareKey::fromFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read key file %1: %2").arg(path, file.errorString());
        return QByteArray();
    }
    // At most 4096 bytes are read. A trailing newline is trimmed away, but any other extra text
    // leaves the key empty.
    const QByteArray key = fromHex(QString::fromLatin1(file.read(4096)));
    if (key.isEmpty())
        *error = QStringLiteral("key file %1 does not hold 64 hexadecimal digits").arg(path);
    return key;
}

QByteArray FirmwareKey::developmentKey() {
    return QByteArray::fromHex(kDevelopmentKeyHex);
}

QByteArray FirmwareKey::current(QString* error) {
    {
        QMutexLocker lock(&g_keyMutex);
        // An empty process key means none was put in force, so the setting decides.
        if (!g_processKey.isEmpty())
            return g_processKey;
    }
    const QString text = SettingManager::instance().firmwareKeyHex();
    // White space alone counts as no setting. A non-blank but malformed setting goes on to return
    // empty below.
    if (text.trimmed().isEmpty())
        return developmentKey();
    const QByteArray configured = fromHex(text);
    if (configured.isEmpty() && error)
        *error =
            QCoreApplication::translate("FirmwareKey", "设置 upgrade/firmwareKey 不是64位十六进制数字的密钥");
    return configured;
}

void FirmwareKey::useForThisProcess(const QByteArray& key) {
    QMutexLocker lock(&g_keyMutex);
    g_processKey = key;
}
