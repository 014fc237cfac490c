/*
 * Clears the slot, sends once, then waits in bounded pauses, resending between them, until the
 * slot answers, the time passes or the caller stops.
 */
#include "acknowledgedsend.h"

#include "core/commonfunctions.h"

bool AcknowledgedSend::run(AckSlot& ack) const {
    ack.clear();
    send();
    CommonFunctions::BoundedWait wait;
    wait.deadlineMs = CommonFunctions::nowMs() + timeoutMs;
    wait.pauseMs = pauseMs;
    wait.met = [this, &ack] { return ack.answers(command, result); };
    wait.aborted = stopped;
    wait.step = resend;
    return CommonFunctions::waitUntil(wait) == CommonFunctions::WaitEnd::Met;
}
