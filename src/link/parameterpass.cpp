#include "parameterpass.h"

#include "senddatahandlemanager.h"
#include "serialportmanager.h"

#include "core/appstate.h"
#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/protocolids.h"

#include <QElapsedTimer>
#include <QVariantList>

namespace {
// No acknowledge carries this: the first value's wait cannot end on a stale result.
constexpr int kNoAck = -1;
} // namespace

int ParameterPass::setValues(const QMap<quint32, float>& values, const Progress& progress) {
    g_lastAckResult = kNoAck;
    int acknowledged = 0;
    for (auto it = values.cbegin(); it != values.cend() && !stopped(); ++it) {
        const int index = int(it.key());
        LOG_DEBUG() << it.value();
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < kValueTimeoutMs && g_lastAckResult != index && !stopped()) {
            CommonFunctions::exitIfAppClosing();
            SerialPortManager::instance()->sendLongCommand(Command::SetParameter, it.value(), 0,
                                                           quint32(index), 0, 0, 0);
            CommonFunctions::delayMs(kResendPauseMs);
        }
        if (g_lastAckResult == index) {
            ++acknowledged;
            if (progress)
                progress(acknowledged);
        }
    }
    return acknowledged;
}

bool ParameterPass::storeToFlash() {
    g_lastAckResult = 0;
    const QVariantList save{int(Command::StoreParams), 0, 0, 0, 0, 0, 0};
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::FirmwareCommands, save,
                                                                     QString());
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < kStoreTimeoutMs && g_lastAckResult != AckResult::ParamsStored) {
        CommonFunctions::exitIfAppClosing();
        CommonFunctions::delayMs(kStorePollMs);
    }
    return g_lastAckResult == AckResult::ParamsStored;
}
