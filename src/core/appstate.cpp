#include "appstate.h"

std::atomic<bool> requestBusy{false};
std::atomic<bool> requestAbort{false};
AckSlot g_lastAck;
