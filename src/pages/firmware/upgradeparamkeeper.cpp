/*
 * Saves the module parameters before a run and offers them for comparison after a successful one.
 * beforeRun builds a fresh ParameterService and ParameterBackup for each run it backs up.
 * afterSuccess consumes that backup once, so later successes offer nothing until another run is
 * backed up.
 */
#include "upgradeparamkeeper.h"

#include "core/log.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "link/serialportmanager.h"
#include "widgets/userprompts.h"

bool UpgradeParamKeeper::beforeRun(QWidget* parent, const UpLoadData& request) {
    // Cleared first, so an earlier run's backup is never offered after this one.
    m_backup.reset();
    // Without a link there is no module to read, and the run goes nowhere either.
    if (!ParameterBackup::appliesTo(request) || !SerialPortManager::instance()->worker())
        return true;
    ParameterBackup& backup = m_backup.emplace(m_service.emplace());
    QString error;
    if (backup.save(&error)) {
        LOG_INFO() << "参数已备份" << backup.path();
        return true;
    }
    m_backup.reset();
    LOG_INFO() << "参数备份失败" << error;
    // When the backup fails, the user decides, and No is the default.
    return UserPrompts::current().showMessage(
               parent, QMessageBox::Warning, tr("警告"),
               tr("无法读取模块参数(%1)，升级前未能备份。是否仍然升级？").arg(error),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void UpgradeParamKeeper::afterSuccess(QWidget* parent) {
    if (!m_backup)
        return;
    const QString path = m_backup->path();
    m_backup.reset();
    if (UserPrompts::current().showMessage(
            parent, QMessageBox::Question, tr("提示"),
            tr("是否将模块参数与升级前的备份对比，并恢复勾选的参数？\n备份：%1").arg(path),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
        Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::CompareParamBackup,
                                                                          path, QVariant());
}
