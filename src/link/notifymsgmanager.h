#pragma once

#include <QObject>
#include <QStringList>

// Status texts of the parameter sequences, for the configuration pages.
class NotifyMsgManager : public QObject {
    Q_OBJECT
public:
    static NotifyMsgManager* instance();

Q_SIGNALS:
    void LogMsgParamConfig(int type_id, QStringList list);
    void LogMsgParamTable(int type_id, QStringList list);

private:
    NotifyMsgManager() = default;
};
