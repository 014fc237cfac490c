/*
 * Connects on construction to the receive hub's page-message and reset signals and to the notify
 * manager's parameter-status signal, appending each one to the public members a test reads and
 * clears. The connections use this object as their context, so they end when the log is destroyed.
 */
#include "pagemessagelog.h"

#include "link/notifymsgmanager.h"
#include "link/recvdatahandlemanager.h"

#include <QDeadlineTimer>
#include <QTest>

PageMessageLog::PageMessageLog() {
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            [this](int id, const QVariant& var1, const QVariant& var2) {
                messages.append({id, var1, var2});
            });
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalResetPage, this,
            [this] { ++resetPageCount; });
    connect(NotifyMsgManager::instance(), &NotifyMsgManager::LogMsgParamConfig, this,
            [this](int, const QStringList& list) { statusTexts << list.value(0); });
}

int PageMessageLog::count(int id) const {
    int n = 0;
    for (const Message& message : messages)
        n += message.id == id;
    return n;
}

QList<PageMessageLog::Message> PageMessageLog::withId(int id) const {
    QList<Message> list;
    for (const Message& message : messages)
        if (message.id == id)
            list << message;
    return list;
}

void PageMessageLog::clear() {
    messages.clear();
    statusTexts.clear();
    resetPageCount = 0;
}

// The condition is checked before any wait, so one that already holds returns true even with a
// zero timeout. In between checks, qWait(10) runs the event loop, so queued signals can reach the
// lists.
bool PageMessageLog::waitFor(const std::function<bool()>& condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}
