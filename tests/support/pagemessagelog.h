#pragma once

// Records what the link tells the pages: page messages from the receive hub and the
// status texts of the parameter sequences.

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>

class PageMessageLog : public QObject {
    Q_OBJECT
public:
    struct Message {
        int id;
        QVariant var1;
        QVariant var2;
    };

    PageMessageLog();

    int count(int id) const;
    QList<Message> withId(int id) const;
    void clear();

    // Runs the event loop until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs);

    QList<Message> messages;
    QStringList statusTexts;
    int resetPageCount = 0;
};
