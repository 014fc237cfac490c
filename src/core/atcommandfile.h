#pragma once

// Reading the serial assistant's command file: a JSON object with the arrays "commands" and
// "descriptions", in GBK. Bytes in, lists out, so it can be read without the window.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace atcommandfile {

inline const QString kCommandsKey = QStringLiteral("commands");
inline const QString kDescriptionsKey = QStringLiteral("descriptions");
inline const char* const kCodec = "gbk";

// The object the file's bytes hold; an empty object, and *isObject false, when they hold none.
QJsonObject objectFromBytes(const QByteArray& bytes, bool* isObject);

struct CommandLists {
    QStringList commands;     // string entries of "commands" only
    QStringList descriptions; // an entry that is no string reads as empty
    int rows = 0;             // the length of the "commands" array, strings or not
};
CommandLists listsFromObject(const QJsonObject& object);

} // namespace atcommandfile
