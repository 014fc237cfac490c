#pragma once

// A command sent until the module acknowledges it, for the worker's own sequences and for callers
// in other threads alike: the slot emptied, the command sent, then the slot looked at after each
// pause until it holds the answer to this command with the expected result, the time passes or
// the caller stops. A command with a resend goes out again after each unanswered pause; one
// without (a store, answered once it is done) is only waited for.

#include "core/ackslot.h"

#include <QtGlobal>
#include <functional>

struct AcknowledgedSend {
    quint16 command = 0;
    quint32 result = 0; // the acknowledge's result that answers the command
    std::function<void()> send;
    std::function<void()> resend; // optional
    int pauseMs = 0;
    qint64 timeoutMs = 0;          // counted from the end of the first send
    std::function<bool()> stopped; // optional

    // True when ack holds the answer in time.
    bool run(AckSlot& ack) const;
};
