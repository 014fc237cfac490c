#pragma once

// The 32-byte AES-256 key of firmware files. It comes from the setting upgrade/firmwareKey
// (64 hexadecimal digits), else the program's development key; a command-line tool may put
// another one in force for its process. The key is never logged or shown.

#include <QByteArray>
#include <QString>

namespace FirmwareKey {

constexpr int kKeySize = 32;

// The key from its 64 hexadecimal digits; white space around them is ignored. Empty when the
// text is not exactly that.
QByteArray fromHex(const QString& text);
// The key held in a file as 64 hexadecimal digits; empty with *error set when it is not.
QByteArray fromFile(const QString& path, QString* error);

// The program's development key, used when no other is configured.
QByteArray developmentKey();

// The key every firmware file is read and written with in this process. A setting that is
// present but not a key is an error, never a quiet fall-back to the development key: empty,
// with *error naming the setting (when error is given).
QByteArray current(QString* error = nullptr);
// From now on, current() is this key (a valid one) instead of the setting's.
void useForThisProcess(const QByteArray& key);

} // namespace FirmwareKey
