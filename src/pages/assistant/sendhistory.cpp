/*
 * Moves one index through the entries: append puts it on the newest, and the two steps clamp it to
 * the ends of the list.
 */
#include "sendhistory.h"

void SendHistory::append(const QString& entry) {
    m_entries.append(entry);
    m_index = m_entries.size() - 1;
}

QString SendHistory::stepBack() {
    const QString entry = m_entries.value(m_index);
    if (m_index > 0)
        --m_index;
    return entry;
}

QString SendHistory::stepForward() {
    m_index = qMin(m_index + 1, m_entries.size() - 1);
    return m_entries.value(m_index);
}
