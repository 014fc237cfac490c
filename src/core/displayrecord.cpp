/*
 * Stores the last-shown page list as a JSON object whose "display" array holds page class names.
 * The file lives in the settings directory.
 */
#include "displayrecord.h"

#include "settingmanager.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

DisplayRecord& DisplayRecord::instance() {
    // Built on first use, so the path comes from the settings store's directory at that moment and
    // is fixed afterwards.
    static DisplayRecord record(SettingManager::instance().configDir() + "/display.json");
    return record;
}

DisplayRecord::DisplayRecord(const QString& filePath) : m_filePath(filePath) {}

QStringList DisplayRecord::readDisplayList() const {
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return displayListFromJson(file.readAll());
}

QStringList DisplayRecord::displayListFromJson(const QByteArray& json) {
    QStringList names;
    // Invalid JSON, a root that is not an object or a missing array all yield an empty array, so a
    // damaged file reads as no pages.
    const QJsonArray display = QJsonDocument::fromJson(json).object().value("display").toArray();
    for (const QJsonValue& entry : display) {
        const QString name = entry.toString();
        // Non-string entries convert to empty strings and are dropped along with empty ones.
        if (!name.isEmpty()) {
            names << name;
        }
    }
    return names;
}

void DisplayRecord::writeDisplay(const QString& pageName) const {
    QJsonObject root;
    root.insert("display", QJsonArray{pageName});
    QFile file(m_filePath);
    // If the file cannot be opened, nothing is reported. Truncate drops any earlier list before
    // the one name is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
}
