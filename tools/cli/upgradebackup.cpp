/*
 * UpgradeBackup wraps a firmware upgrade with a parameter backup. takeOptions removes its three
 * options from the arguments, and beforeRun saves the module's parameters through ParameterBackup
 * when the request calls for it. afterRun writes them back only when --keep-params was given, and
 * reports each restored entry. beforeRun builds the ParameterService in place in a member and
 * hands it to the backup, so afterRun can reuse both.
 */
#include "upgradebackup.h"

#include "command.h"
#include "linksession.h"

#include "core/parameternames.h"

bool UpgradeBackup::takeOptions(QStringList& args, QTextStream& err) {
    // removeAll lets these flags appear anywhere and any number of times. For --backup-dir, only
    // the first occurrence and its value are taken out.
    m_keep = args.removeAll("--keep-params") > 0;
    m_noBackup = args.removeAll("--no-backup") > 0;
    const int at = args.indexOf("--backup-dir");
    if (at >= 0) {
        if (at + 1 >= args.size()) {
            err << Cli::tr("--backup-dir 缺少取值") << '\n';
            return false;
        }
        m_directory = args[at + 1];
        args.erase(args.begin() + at, args.begin() + at + 2);
    }
    // Restoring needs the saved copy, so keeping parameters without a backup is refused.
    if (m_keep && m_noBackup) {
        err << Cli::tr("--keep-params 需要备份，而 --no-backup 不做备份") << '\n';
        return false;
    }
    return true;
}

bool UpgradeBackup::beforeRun(const UpLoadData& request, QTextStream& out, QTextStream& err) {
    // When no backup is made, m_backup stays empty and afterRun returns true without restoring.
    if (!ParameterBackup::appliesTo(request) || m_noBackup)
        return true;
    m_backup.emplace(m_service.emplace(LinkSession::interrupted),
                     m_directory.isEmpty() ? ParameterBackup::defaultDirectory() : m_directory);
    QString error;
    if (!m_backup->save(&error)) {
        err << error << '\n' << Cli::tr("模块参数未能备份；加 --no-backup 可不备份而升级") << '\n';
        return false;
    }
    out << "0 " << QStringLiteral("参数已备份: %1").arg(m_backup->path()) << '\n';
    out.flush();
    return true;
}

bool UpgradeBackup::afterRun(QTextStream& out, QTextStream& err) {
    if (!m_keep || !m_backup)
        return true;
    const GoldenApply::Result result = m_backup->restoreAfterUpgrade();
    // Each rewritten index is printed with its name, its value before restoring and the backup's
    // value. Nine significant digits show every float value exactly.
    for (quint32 index : result.written) {
        const ParameterDiff::Row& row = result.before.rows()[int(index)];
        out << "100 "
            << QStringLiteral("恢复参数 %1,%2,%3,%4")
                   .arg(index)
                   .arg(parameternames::fileNames().value(int(index)))
                   .arg(double(row.moduleValue), 0, 'g', 9)
                   .arg(double(row.fileValue), 0, 'g', 9)
            << '\n';
    }
    if (!result.error.isEmpty()) {
        err << result.error << '\n';
        return false;
    }
    // Success needs both the restore's ok flag and an empty result from restorable on the table
    // read after it.
    if (!result.ok || !ParameterBackup::restorable(result.after).isEmpty()) {
        err << Cli::tr("恢复后参数与备份不一致") << '\n';
        return false;
    }
    out << "100 " << QStringLiteral("参数已恢复") << '\n';
    return true;
}
