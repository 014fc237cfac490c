/*
 * The constructor points SettingManager at the temporary directory before registering the meta
 * types and resetting AppLifetime; pacing is switched by setting or removing the environment
 * variable named by Pacing::kVariable.
 */
#include "testenvironment.h"

#include "core/applifetime.h"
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
    AppLifetime::instance().reset();
}

void TestEnvironment::shortenPacing() {
    qputenv(Pacing::kVariable, "0.05");
}

void TestEnvironment::fullLengthPacing() {
    qunsetenv(Pacing::kVariable);
}
