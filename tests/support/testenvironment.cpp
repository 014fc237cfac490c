#include "testenvironment.h"

#include "core/applifetime.h"
#include "core/appstate.h"
#include "core/metatypes.h"
#include "core/pacing.h"
#include "core/settingmanager.h"

TestEnvironment::TestEnvironment() {
    SettingManager::setInstanceBaseDir(m_base.path());
    registerMetaTypes();
    ensureLateMetaTypes();
    resetProcessState();
}

void TestEnvironment::resetProcessState() {
    for (SharedText* text : {&g_portName, &g_baudRateText, &g_serialNumberText})
        text->set(QString());
    g_recvBytes = 0;
    g_sentBytes = 0;
    for (std::atomic<bool>* flag :
         {&g_portOpenRequested, &g_dataSeen, &g_ahrsRecording, &g_imu33Recording, &g_peopleNavRecording,
          &g_assistantRecording, &g_upgradeRunning, &g_upgradeCancel, &g_stationRunning, &g_stationStop})
        *flag = false;
    AppLifetime::instance().reset();
    g_batchConfirm = 0;
}

void TestEnvironment::shortenPacing() {
    qputenv(Pacing::kVariable, "0.05");
}

void TestEnvironment::fullLengthPacing() {
    qunsetenv(Pacing::kVariable);
}
