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
    for (std::atomic<bool>* flag : {&requestBusy, &requestAbort})
        *flag = false;
    AppLifetime::instance().reset();
    g_lastAck.clear();
}

void TestEnvironment::shortenPacing() {
    qputenv(Pacing::kVariable, "0.05");
}

void TestEnvironment::fullLengthPacing() {
    qunsetenv(Pacing::kVariable);
}
