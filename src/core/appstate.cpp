/*
 * Defines the process-wide shared state; every flag and counter starts at false or zero.
 */
#include "appstate.h"

SharedText g_portName;
SharedText g_baudRateText;
SharedText g_serialNumberText;

// These are atomic so the link side can count while the status bar reads and resets them without a
// lock.
std::atomic<quint64> g_recvBytes{0};
std::atomic<quint64> g_sentBytes{0};

std::atomic<bool> g_portOpenRequested{false};
std::atomic<bool> g_dataSeen{false};
std::atomic<bool> g_ahrsRecording{false};
std::atomic<bool> g_imu33Recording{false};
std::atomic<bool> g_peopleNavRecording{false};
std::atomic<bool> g_assistantRecording{false};
std::atomic<bool> g_upgradeRunning{false};
std::atomic<bool> g_upgradeCancel{false};
std::atomic<bool> g_stationRunning{false};
std::atomic<bool> g_stationStop{false};
std::atomic<int> g_batchConfirm{0};
LinkIntegrity g_linkIntegrity;
