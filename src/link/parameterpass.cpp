/*
 * Writes parameter values one at a time and then asks for the flash store, each step waiting on
 * the global acknowledge slot g_lastAck. Every wait is a CommonFunctions::BoundedWait whose limits
 * are scaled by Pacing. The stop check can cut any wait short.
 */
#include "parameterpass.h"

#include "senddatahandlemanager.h"
#include "serialportmanager.h"

#include "core/appstate.h"
#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/protocolids.h"

#include <QVariantList>

int ParameterPass::setValues(const QMap<quint32, float>& values, const Progress& progress) {
    int acknowledged = 0;
    for (auto it = values.cbegin(); it != values.cend() && !stopped(); ++it) {
        const int index = int(it.key());
        const float value = it.value();
        LOG_DEBUG() << value;
        // Cleared before each send so that an acknowledge left over from the previous index cannot
        // count for this one.
        g_lastAck.clear();
        CommonFunctions::BoundedWait wait;
        wait.deadlineMs = CommonFunctions::nowMs() + m_pacing.timeout(kValueTimeoutMs);
        wait.met = [index] { return g_lastAck.answers(Command::SetParameter, quint32(index)); };
        wait.aborted = [this] { return stopped(); };
        const auto send = [index, value] {
            SerialPortManager::instance()->sendLongCommand(Command::SetParameter, value, 0, quint32(index), 0,
                                                           0, 0);
        };
        // Sent at once, then again after each pause the module leaves unanswered.
        send();
        wait.pauseMs = m_pacing.pause(kResendPauseMs);
        wait.step = send;
        // A value that times out is skipped and not counted, and the loop goes on to the next
        // index; a stop ends the loop through its condition.
        if (CommonFunctions::waitUntil(wait) == CommonFunctions::WaitEnd::Met) {
            ++acknowledged;
            if (progress)
                progress(acknowledged);
        }
    }
    return acknowledged;
}

bool ParameterPass::storeToFlash() {
    g_lastAck.clear();
    const QVariantList save{int(Command::StoreParams), 0, 0, 0, 0, 0, 0};
    // The store is sent once only, with no step set; the wait just looks for the ParamsStored
    // acknowledge every kStorePollMs.
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::FirmwareCommands, save,
                                                                     QString());
    CommonFunctions::BoundedWait wait;
    wait.deadlineMs = CommonFunctions::nowMs() + m_pacing.timeout(kStoreTimeoutMs);
    wait.pauseMs = m_pacing.pause(kStorePollMs);
    wait.met = [] { return g_lastAck.answers(Command::StoreParams, AckResult::ParamsStored); };
    wait.aborted = [this] { return stopped(); };
    return CommonFunctions::waitUntil(wait) == CommonFunctions::WaitEnd::Met;
}
