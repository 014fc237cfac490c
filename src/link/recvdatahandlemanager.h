#pragma once

#include <QMutex>
#include <QObject>
#include <QVariant>
#include <vector>

// Worker to pages: decoded messages and link events. Every page filters by id.
class RecvDataHandleManager : public QObject {
    Q_OBJECT
public:
    // The hub lives in the application's main thread, whichever thread asks first.
    static RecvDataHandleManager* instance();

    // Hands a page message over from a link worker's thread. Messages reach the pages in
    // the hub's thread, in order, in batches: one cross-thread event per batch rather than
    // one per message keeps a fast stream from costing the worker more than its parsing.
    void postToPages(int id, const QVariant& var1 = QVariant(), const QVariant& var2 = QVariant());

Q_SIGNALS:
    void SignalSendMessageToPage(int id, QVariant var1 = QVariant(), QVariant var2 = QVariant());
    void SignalResetPage();
    void SignalCloseApp();

private:
    struct PageMessage {
        int id;
        QVariant var1;
        QVariant var2;
    };

    RecvDataHandleManager() = default;
    void deliverPending();

    QMutex m_pendingMutex;
    std::vector<PageMessage> m_pending; // moved, not copied, when it grows
};
