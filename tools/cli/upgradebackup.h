#pragma once

// The module's parameter table around an upgrade run: saved before the run, and with
// --keep-params written back after a successful one. Only runs on one module over its own link
// (serial, compat, pcan) have a table to keep; batch runs and the adapter's own upgrade have none.
// Its lines read as the run's reports: "0 " before the run, "100 " after it.

#include "core/payloadrecords.h"
#include "link/parameterbackup.h"
#include "link/parameterservice.h"

#include <QStringList>
#include <QTextStream>
#include <optional>

class UpgradeBackup {
public:
    // Takes --keep-params, --no-backup and --backup-dir DIR out of args; false, with the reason
    // written to err, on bad use.
    bool takeOptions(QStringList& args, QTextStream& err);
    // Before the run, on the open link: false when the run must not start (the module's table
    // could not be saved and --no-backup was not given).
    bool beforeRun(const UpLoadData& request, QTextStream& out, QTextStream& err);
    // After a successful run: with --keep-params, the saved rows are written back; false when the
    // restored table does not read back equal.
    bool afterRun(QTextStream& out, QTextStream& err);

private:
    bool m_keep = false;
    bool m_noBackup = false;
    QString m_directory;
    // Made as a run begins, for the link that runs it.
    std::optional<ParameterService> m_service;
    std::optional<ParameterBackup> m_backup;
};
