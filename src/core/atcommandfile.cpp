/*
 * Turns the command file's bytes into lists in two steps: objectFromBytes decodes the GBK bytes to
 * text, re-encodes that text as UTF-8 and parses it as JSON, and listsFromObject pulls the two
 * arrays out of the object it yields.
 */
#include "atcommandfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextCodec>

namespace atcommandfile {

QJsonObject objectFromBytes(const QByteArray& bytes, bool* isObject) {
    // Decoding with the named codec first keeps non-ASCII GBK text intact, since fromJson reads
    // its input as UTF-8.
    const QString text = QTextCodec::codecForName(kCodec)->toUnicode(bytes);
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    *isObject = document.isObject();
    return document.object();
}

CommandLists listsFromObject(const QJsonObject& object) {
    CommandLists lists;
    const QJsonArray commands = object.value(kCommandsKey).toArray();
    for (const QJsonValue& command : commands) {
        if (command.isString())
            lists.commands.append(command.toString());
    }
    for (const QJsonValue& description : object.value(kDescriptionsKey).toArray())
        lists.descriptions.append(description.isString() ? description.toString() : QString());
    lists.rows = commands.size();
    return lists;
}

} // namespace atcommandfile
