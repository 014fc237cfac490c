#pragma once

// The module's parameter table around a run of the firmware page: saved before the run (a module
// that cannot be read is flashed only when the user agrees), and after a successful run offered
// for comparison on the parameter table page, where the rows to restore are ticked.

#include "core/payloadrecords.h"
#include "link/parameterbackup.h"
#include "link/parameterservice.h"

#include <QCoreApplication>
#include <optional>

class QWidget;

class UpgradeParamKeeper {
    Q_DECLARE_TR_FUNCTIONS(UpgradeParamKeeper)

public:
    // False when the run must not start.
    bool beforeRun(QWidget* parent, const UpLoadData& request);
    // After a run that succeeded.
    void afterSuccess(QWidget* parent);

private:
    // Made as a run begins, for the link that runs it.
    std::optional<ParameterService> m_service;
    std::optional<ParameterBackup> m_backup;
};
