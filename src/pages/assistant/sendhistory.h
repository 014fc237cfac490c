#pragma once

// Commands sent from the serial assistant, oldest first, and the place the history buttons
// step through. After a send the place is the newest entry, so "last" shows it first.

#include <QString>
#include <QStringList>

class SendHistory {
public:
    void append(const QString& entry);
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QStringList& entries() const { return m_entries; }
    int index() const { return m_index; }

    // The entry at the place, then one place older (the oldest stays).
    QString stepBack();
    // One place newer (the newest stays), then its entry.
    QString stepForward();

private:
    QStringList m_entries;
    int m_index = 0;
};
