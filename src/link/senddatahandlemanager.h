#pragma once

#include <QObject>
#include <QVariant>
#include <atomic>

// Pages to worker: command requests (worker messages), run in the worker's thread.
class SendDataHandleManager : public QObject {
    Q_OBJECT
public:
    static SendDataHandleManager* instance();

    // Set by the parameter page as it comes to the front and leaves it: while it is shown, the
    // link worker hands it every serial read as well (page message 808). Read in the worker's
    // thread, so a worker started later still knows.
    void setParamPageShown(bool shown) { m_paramPageShown = shown; }
    bool paramPageShown() const { return m_paramPageShown; }

Q_SIGNALS:
    void SignalSendMessageToIMU(int id, QVariant var1 = QVariant(), QVariant var2 = QVariant());

private:
    SendDataHandleManager() = default;
    std::atomic<bool> m_paramPageShown{false};
};
