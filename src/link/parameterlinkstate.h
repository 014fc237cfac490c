#pragma once

// What the parameter requests on one link share between the threads that make them and the link's
// worker, which owns it: the module's last acknowledge heard on this link, and the stop of the
// table transfer running on it. Held by shared pointer, so a caller still waiting after its link
// closed reads a state that is gone from no one.

#include "core/ackslot.h"

#include <atomic>

struct ParameterLinkState {
    AckSlot ack;
    std::atomic<bool> abortTransfer{false};
};
