#pragma once

#include "flashcontrol.h"

#include <QObject>
#include <QVariant>
#include <atomic>
#include <mutex>

struct UpLoadData;

// Pages to worker: command requests (worker messages), run in the worker's thread.
class SendDataHandleManager : public QObject {
    Q_OBJECT
public:
    static SendDataHandleManager* instance();

    // Starts a firmware run on the link that serves the pages: worker message 7 with the request
    // and the run's control, which the caller keeps to cancel it and to answer it.
    FlashControlPtr startUpgrade(const UpLoadData& request);
    // Makes run the running one, for a run started by sending worker message 7 directly.
    void followUpgrade(FlashControlPtr run);
    // The firmware run started last while it goes on; null otherwise. Safe from any thread.
    FlashControlPtr runningUpgrade() const;
    bool upgradeRunning() const { return runningUpgrade() != nullptr; }
    // Whether the running firmware run is carried by this link worker.
    bool upgradeRunningOn(const QObject* worker) const;
    // Cancels the running firmware run, if any, as closing its link or the window does.
    void cancelUpgrade();
    // Set by the parameter page as it comes to the front and leaves it: while it is shown, the
    // link worker hands it every serial read as well (page message 808). Read in the worker's
    // thread, so a worker started later still knows.
    void setParamPageShown(bool shown) { m_paramPageShown = shown; }
    bool paramPageShown() const { return m_paramPageShown; }

Q_SIGNALS:
    void SignalSendMessageToIMU(int id, QVariant var1 = QVariant(), QVariant var2 = QVariant());

private:
    SendDataHandleManager() = default;

    mutable std::mutex m_upgradeMutex;
    FlashControlPtr m_upgrade;
    std::atomic<bool> m_paramPageShown{false};
};
