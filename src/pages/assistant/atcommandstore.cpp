#include "atcommandstore.h"

#include "core/log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextCodec>
#include <QTextStream>

namespace {
const char* const kCodec = "gbk";
const QString kCommands = QStringLiteral("commands");
const QString kDescriptions = QStringLiteral("descriptions");
} // namespace

int AtCommandStore::load() {
    const QJsonObject object = readFile();
    const QJsonArray commands = object.value(kCommands).toArray();
    m_commands.clear();
    m_descriptions.clear();
    for (const QJsonValue& command : commands) {
        if (command.isString())
            m_commands.append(command.toString());
    }
    for (const QJsonValue& description : object.value(kDescriptions).toArray())
        m_descriptions.append(description.isString() ? description.toString() : QString());
    return commands.size();
}

void AtCommandStore::add(const QString& command, const QString& description) {
    QJsonObject object = readFile();
    QJsonArray commands = object.value(kCommands).toArray();
    QJsonArray descriptions = object.value(kDescriptions).toArray();
    commands.append(command);
    descriptions.append(description);
    object.insert(kCommands, commands);
    object.insert(kDescriptions, descriptions);
    writeFile(object);
    m_commands.append(command);
    m_descriptions.append(description);
}

void AtCommandStore::update(int row, const QString& command, const QString& description) {
    m_commands[row] = command;
    while (m_descriptions.size() <= row)
        m_descriptions.append(QString());
    m_descriptions[row] = description;
    writeFile(listsObject());
}

void AtCommandStore::remove(int row) {
    m_commands.removeAt(row);
    if (row < m_descriptions.size())
        m_descriptions.removeAt(row);
    writeFile(listsObject());
}

QJsonObject AtCommandStore::listsObject() const {
    QJsonObject object;
    object.insert(kCommands, QJsonArray::fromStringList(m_commands));
    object.insert(kDescriptions, QJsonArray::fromStringList(m_descriptions));
    return object;
}

QJsonObject AtCommandStore::readFile() const {
    QFile file(m_path);
    if (!file.exists()) {
        LOG_WARN() << "File does not exist:" << m_path;
        return QJsonObject();
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LOG_WARN() << "Could not open file for reading:" << m_path;
        return QJsonObject();
    }
    const QString text = QTextCodec::codecForName(kCodec)->toUnicode(file.readAll());
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isNull() || !document.isObject()) {
        LOG_WARN() << "Failed to create JSON doc or JSON is not an object." << m_path;
        return QJsonObject();
    }
    return document.object();
}

bool AtCommandStore::writeFile(const QJsonObject& object) const {
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        LOG_WARN() << "Could not open file for writing:" << m_path;
        return false;
    }
    QTextStream out(&file);
    out.setCodec(kCodec);
    out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    return true;
}
