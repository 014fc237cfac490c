#pragma once

#include <QObject>
#include <QVariant>

// Pages to worker: command requests (worker messages), run in the worker's thread.
class SendDataHandleManager : public QObject {
    Q_OBJECT
public:
    static SendDataHandleManager* instance();

Q_SIGNALS:
    void SignalSendMessageToIMU(int id, QVariant var1 = QVariant(), QVariant var2 = QVariant());

private:
    SendDataHandleManager() = default;
};
