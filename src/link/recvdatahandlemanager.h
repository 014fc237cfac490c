#pragma once

#include <QObject>
#include <QVariant>

// Worker to pages: decoded messages and link events. Every page filters by id.
class RecvDataHandleManager : public QObject {
    Q_OBJECT
public:
    static RecvDataHandleManager* instance();

Q_SIGNALS:
    void SignalSendMessageToPage(int id, QVariant var1 = QVariant(), QVariant var2 = QVariant());
    void SignalResetPage();
    void SignalCloseApp();

private:
    RecvDataHandleManager() = default;
};
