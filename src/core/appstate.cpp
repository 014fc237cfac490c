#include "appstate.h"

SharedText g_currentToolTitle;

std::atomic<bool> g_upgradeRunning{false};
std::atomic<bool> g_replayRunning{false};
std::atomic<bool> g_upgradeCancel{false};
std::atomic<bool> g_stationRunning{false};
std::atomic<bool> g_stationStop{false};
std::atomic<int> g_batchConfirm{0};
std::atomic<bool> requestBusy{false};
std::atomic<bool> requestAbort{false};
std::atomic<bool> g_appExiting{false};
std::atomic<bool> g_appClosing{false};
AckSlot g_lastAck;
