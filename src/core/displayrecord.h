#pragma once

// Remembers which page was shown last, in display.json of the configuration directory.

#include <QString>
#include <QStringList>

class DisplayRecord {
public:
    // The process-wide record on display.json beside the settings store's config.ini.
    static DisplayRecord& instance();

    explicit DisplayRecord(const QString& filePath);

    // The page class names stored in the file, in order; empty when the file is missing or
    // damaged.
    QStringList readDisplayList() const;
    // The page class names a display.json body holds: the non-empty strings of its "display" array.
    static QStringList displayListFromJson(const QByteArray& json);
    // Replaces the file's content with the one page name.
    void writeDisplay(const QString& pageName) const;

private:
    QString m_filePath;
};
