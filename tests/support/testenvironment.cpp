#include "testenvironment.h"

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
    g_currentToolTitle.set(QString());
    for (std::atomic<bool>* flag :
         {&g_upgradeRunning, &g_replayRunning, &g_upgradeCancel, &g_stationRunning, &g_stationStop,
          &requestBusy, &requestAbort, &g_appExiting, &g_appClosing})
        *flag = false;
    g_batchConfirm = 0;
    g_lastAck.clear();
}

void TestEnvironment::shortenPacing() {
    qputenv(Pacing::kVariable, "0.05");
}

void TestEnvironment::fullLengthPacing() {
    qunsetenv(Pacing::kVariable);
}
