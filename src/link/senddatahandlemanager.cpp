/*
 * Keeps one send hub that forwards requests to link workers by signal and follows the most
 * recently started firmware upgrade, so callers can ask whether it runs, on which worker, or
 * cancel it.
 */
#include "senddatahandlemanager.h"

#include "linkworker.h"
#include "serialportmanager.h"

#include "core/payloadrecords.h"
#include "core/protocolids.h"

SendDataHandleManager* SendDataHandleManager::instance() {
    static SendDataHandleManager* hub = new SendDataHandleManager;
    return hub;
}

FlashControlPtr SendDataHandleManager::startUpgrade(const UpLoadData& request) {
    auto control = std::make_shared<FlashControl>();
    // The worker that serves the pages takes the request; it says so again as the run starts.
    control->setLink(SerialPortManager::instance()->worker());
    // The control is followed before the request is emitted, so queries and cancelUpgrade already
    // find it once the worker acts on it.
    followUpgrade(control);
    Q_EMIT SignalSendMessageToIMU(WorkerMessage::Upgrade, QVariant::fromValue(request),
                                  QVariant::fromValue(control));
    return control;
}

void SendDataHandleManager::followUpgrade(FlashControlPtr run) {
    std::lock_guard<std::mutex> lock(m_upgradeMutex);
    m_upgrade = std::move(run);
}

FlashControlPtr SendDataHandleManager::runningUpgrade() const {
    std::lock_guard<std::mutex> lock(m_upgradeMutex);
    // A followed run that no longer runs is reported as none.
    return m_upgrade && m_upgrade->isRunning() ? m_upgrade : nullptr;
}

bool SendDataHandleManager::upgradeRunningOn(const QObject* worker) const {
    const FlashControlPtr run = runningUpgrade();
    return run && run->carriedBy(worker);
}

void SendDataHandleManager::cancelUpgrade() {
    // With nothing running this does nothing.
    if (const FlashControlPtr run = runningUpgrade())
        run->cancel();
}
