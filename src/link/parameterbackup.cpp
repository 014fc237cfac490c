/*
 * Keeps the module's parameter table in a CSV file before a firmware run and, after the run,
 * brings the restarted module back and compares or restores it against that file. save() must
 * succeed first, because it sets m_path, which prepareRestore() requires. Both after-upgrade calls
 * go through prepareRestore(), which gets the module answering again and reads the file as a
 * GoldenTable. They then hand the table to GoldenApply with the chosen tolerance.
 */
#include "parameterbackup.h"

#include "parameterservice.h"

#include "core/pacing.h"
#include "core/parameterfile.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "core/versiontext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

// Runs for the adapter's own upgrade are refused whatever their mode, and any mode other than
// serial, compatible or CAN also gives false.
bool ParameterBackup::appliesTo(const UpLoadData& request) {
    return !request.selfUpgradeAdapter &&
           (request.upgradeMode == UpgradeMode::Serial || request.upgradeMode == UpgradeMode::Compatible ||
            request.upgradeMode == UpgradeMode::Pcan);
}

QString ParameterBackup::defaultDirectory() {
    return QDir(SettingManager::instance().dataDir()).filePath(QStringLiteral("backups"));
}

QList<quint32> ParameterBackup::restorable(const ParameterDiff& diff) {
    return diff.differing();
}

// The version is asked first because its serial number names the folder and its firmware text ends
// the file name: the current time as yyyy-MM-dd-hh-mm-ss, then '-', the firmware text and ".csv".
bool ParameterBackup::save(QString* error) {
    VersionPayload version;
    if (!m_service.askVersion(&version,
                              int(Pacing::fromEnvironment().timeout(ParameterService::kVersionTimeoutMs)))) {
        *error = QCoreApplication::translate("ParameterBackup", "模块未应答版本信息");
        return false;
    }
    QMap<quint32, float> table;
    if (!m_service.readTable(&table, error))
        return false;
    const VersionTexts texts = versionTexts(version);
    const QString directory = QDir(m_directory).filePath(texts.serialNumber);
    const QString name =
        QDateTime::currentDateTime().toString("yyyy-MM-dd-hh-mm-ss") + '-' + texts.firmware + ".csv";
    const QString path = QDir(directory).filePath(name);
    // mkpath also returns true when the folder already exists, so a second backup of the same
    // module lands beside the first.
    if (!QDir().mkpath(directory) || !parameterfile::writeFullPrecisionExport(path, table)) {
        *error = QCoreApplication::translate("ParameterBackup", "参数备份写入失败: %1").arg(path);
        return false;
    }
    // Set only after the file was written, so a failed save leaves any earlier path in place.
    m_path = path;
    return true;
}

bool ParameterBackup::prepareRestore(GoldenTable* golden, QString* error) {
    if (m_path.isEmpty()) {
        *error = QCoreApplication::translate("ParameterBackup", "没有升级前的参数备份");
        return false;
    }
    VersionPayload version;
    // Only an answer is required; the new version itself is not checked here.
    if (!m_service.resumeAfterUpgrade(&version, kRestartTimeoutMs)) {
        *error = QCoreApplication::translate("ParameterBackup", "升级后模块未应答版本信息");
        return false;
    }
    const std::optional<GoldenTable> saved = GoldenTable::read(m_path, error);
    if (!saved)
        return false;
    *golden = *saved;
    return true;
}

GoldenApply::Result ParameterBackup::compareAfterUpgrade(double tolerance) {
    GoldenTable golden;
    GoldenApply::Result result;
    if (!prepareRestore(&golden, &result.error))
        return result;
    return GoldenApply(m_service, tolerance).diff(golden);
}

GoldenApply::Result ParameterBackup::restoreAfterUpgrade(const std::optional<QList<quint32>>& rows,
                                                         double tolerance) {
    GoldenTable golden;
    GoldenApply::Result result;
    if (!prepareRestore(&golden, &result.error))
        return result;
    GoldenApply apply(m_service, tolerance);
    // Given rows are written as they stand; otherwise GoldenApply chooses them from its own
    // comparison through restorable().
    if (rows)
        return apply.apply(golden, rows);
    return apply.apply(golden, GoldenApply::RowChoice(&ParameterBackup::restorable));
}
