/*
 * Keeps the stored AT commands in step with their JSON file. load replaces both in-memory lists
 * from the file through the atcommandfile helpers. add appends to the arrays as they are read from
 * disk at that moment, while update and remove rebuild the whole file from the in-memory lists
 * through listsObject. readFile and writeFile are the only methods that use m_path, and each opens
 * its own QFile per call.
 */
#include "atcommandstore.h"

#include "core/atcommandfile.h"
#include "core/log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

using atcommandfile::kCodec;
using atcommandfile::kCommandsKey;
using atcommandfile::kDescriptionsKey;

int AtCommandStore::load() {
    atcommandfile::CommandLists lists = atcommandfile::listsFromObject(readFile());
    m_commands = std::move(lists.commands);
    m_descriptions = std::move(lists.descriptions);
    // The row count comes from the helper, not from m_commands.size(), so it follows the file's
    // command array even where entries were not taken as commands.
    return lists.rows;
}

void AtCommandStore::add(const QString& command, const QString& description) {
    // Reading the file again instead of serializing the lists keeps any other keys and array
    // entries the lists do not hold.
    QJsonObject object = readFile();
    QJsonArray commands = object.value(kCommandsKey).toArray();
    QJsonArray descriptions = object.value(kDescriptionsKey).toArray();
    commands.append(command);
    descriptions.append(description);
    object.insert(kCommandsKey, commands);
    object.insert(kDescriptionsKey, descriptions);
    // The file is written first; the in-memory lists are appended afterwards whatever writeFile
    // returns.
    writeFile(object);
    m_commands.append(command);
    m_descriptions.append(description);
}

void AtCommandStore::update(int row, const QString& command, const QString& description) {
    m_commands[row] = command;
    // Pads descriptions with empty strings up to row, since the description list can be shorter
    // than the command list; e.g. two descriptions and row 4 append three empties (indexes 2, 3,
    // 4).
    while (m_descriptions.size() <= row)
        m_descriptions.append(QString());
    m_descriptions[row] = description;
    writeFile(listsObject());
}

void AtCommandStore::remove(int row) {
    m_commands.removeAt(row);
    // Only removed when present, because the description list may be shorter than the command
    // list.
    if (row < m_descriptions.size())
        m_descriptions.removeAt(row);
    writeFile(listsObject());
}

QJsonObject AtCommandStore::listsObject() const {
    QJsonObject object;
    object.insert(kCommandsKey, QJsonArray::fromStringList(m_commands));
    object.insert(kDescriptionsKey, QJsonArray::fromStringList(m_descriptions));
    return object;
}

QJsonObject AtCommandStore::readFile() const {
    QFile file(m_path);
    // Every failure path returns an empty object, which add then reads as two empty arrays.
    if (!file.exists()) {
        LOG_WARN() << "File does not exist:" << m_path;
        return QJsonObject();
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LOG_WARN() << "Could not open file for reading:" << m_path;
        return QJsonObject();
    }
    bool isObject = false;
    const QJsonObject object = atcommandfile::objectFromBytes(file.readAll(), &isObject);
    if (!isObject)
        LOG_WARN() << "Failed to create JSON doc or JSON is not an object." << m_path;
    return object;
}

bool AtCommandStore::writeFile(const QJsonObject& object) const {
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        LOG_WARN() << "Could not open file for writing:" << m_path;
        return false;
    }
    QTextStream out(&file);
    out.setCodec(kCodec);
    // The indented JSON is UTF-8; it is decoded to QString so that the stream re-encodes it with
    // kCodec.
    out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    return true;
}
