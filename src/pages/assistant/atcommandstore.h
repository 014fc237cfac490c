#pragma once

// The stored AT commands of the serial assistant: the command file (a JSON object with the
// arrays "commands" and "descriptions", GBK text) and the two lists the command table shows.
// A missing or broken file reads as an empty object and is written again by the next change.

#include <QJsonObject>
#include <QString>
#include <QStringList>

class AtCommandStore {
public:
    explicit AtCommandStore(const QString& path) : m_path(path) {}

    const QString& path() const { return m_path; }
    const QStringList& commands() const { return m_commands; }
    const QStringList& descriptions() const { return m_descriptions; }

    // Fills the lists from the file: string commands only; a description that is no string
    // reads as empty. Returns the length of the file's command array (the table's rows).
    int load();

    // Appends to the arrays of the file as it is now, and to the lists.
    void add(const QString& command, const QString& description);
    // Changes one entry and writes the lists as the whole file.
    void update(int row, const QString& command, const QString& description);
    // Removes one entry and writes the lists as the whole file.
    void remove(int row);

    QJsonObject readFile() const;
    // False (with a warning log) when the file cannot be opened for writing.
    bool writeFile(const QJsonObject& object) const;

private:
    QJsonObject listsObject() const;

    QString m_path;
    QStringList m_commands;
    QStringList m_descriptions;
};
