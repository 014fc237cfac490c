/*
 * Builds the update dialog and starts a WorkerThreadUpdate on its own QThread in the constructor;
 * the thread's start triggers the first server check. The worker sends progress, offers, failures
 * and a finished download back through queued signals. When a download finishes, the dialog checks
 * what blocks a launch and asks about unsigned installers. It then writes the launcher script,
 * checks the installer's SHA-256 again, starts it and ends the program. done sets m_cancelled and
 * tells the worker to cancel, so signals that arrive later change nothing.
 */
#include "upgradedialog.h"

#include "workerthreadupdate.h"

#include "core/log.h"
#include "core/settingmanager.h"
#include "core/threadstop.h"
#include "core/updateoffer.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "link/parameterservice.h"
#include "platform/installerlauncher.h"
#include "widgets/userprompts.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QThread>
#include <QVBoxLayout>
#include <utility>

namespace {

const char* const kButtonStyle =
    "QPushButton{color:rgb(0, 85, 255);border:1px solid rgb(122, 122, 122);border-radius:5px;"
    "background-color:transparent;}"
    "QPushButton:hover{color:rgb(0, 170, 0);}";
const char* const kProgressBarStyle =
    "QProgressBar{border:1px solid #E8EDF2;border-color:rgb(180, 180, 180);border-radius:5px;"
    "background-color:white;text-align:center;}"
    "QProgressBar::chunk{background-color:#1ABC9C;border-radius:5px;}";

} // namespace

UpgradeDialog::UpgradeDialog(QWidget* parent) : CustomDialog(parent) {
    buildForm();
    QMetaObject::connectSlotsByName(this);

    // The thread is a child of the dialog. The worker has no parent and is freed by deleteLater
    // when the thread finishes.
    m_thread = new QThread(this);
    auto* worker = new WorkerThreadUpdate;
    worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    // The check runs in the worker thread as soon as the thread starts, before the dialog is ever
    // shown.
    connect(m_thread, &QThread::started, worker, &WorkerThreadUpdate::slot_check_upgrade);
    connect(this, &UpgradeDialog::SignalStartUpdate, worker, &WorkerThreadUpdate::slot_start_upgrade);
    connect(this, &UpgradeDialog::SignalCancelUpdate, worker, &WorkerThreadUpdate::slot_cancel_update);
    connect(worker, &WorkerThreadUpdate::SignalChangeProgress, this, &UpgradeDialog::slot_update_progress);
    connect(worker, &WorkerThreadUpdate::SignalShowWin, this, &UpgradeDialog::slot_show_win);
    connect(worker, &WorkerThreadUpdate::SignalUpdateFailed, this, &UpgradeDialog::slot_update_failed);
    connect(worker, &WorkerThreadUpdate::SignalDownloaded, this, &UpgradeDialog::slot_downloaded);
    const UpdateSettings settings = UpdateSettings::fromSettings(SettingManager::instance());
    const QString problem = settings.problem();
    if (!problem.isEmpty())
        m_textBrowser->append(problem);
    // Without a server there is nothing to upgrade from: the text says where to set one.
    if (settings.servers.isEmpty())
        findChild<QPushButton*>("button_upgrade")->setEnabled(false);
    m_thread->start(QThread::InheritPriority);
}

UpgradeDialog::~UpgradeDialog() {
    // The stop is bounded, so a hung network request cannot keep the destructor waiting
    // indefinitely.
    stopThreadWithin(m_thread, kThreadStopTimeoutMs);
}

void UpgradeDialog::buildForm() {
    setWindowTitle(tr("版本更新"));
    resize(366, 159);
    auto* column = new QVBoxLayout(this);

    auto* label = new QLabel(tr("更新内容:"), this);
    label->setObjectName("label_content");
    label->setFont(QFont(QStringLiteral("黑体"), 10));
    column->addWidget(label);

    m_textBrowser = new QTextBrowser(this);
    m_textBrowser->setObjectName("textBrowser_update_content");
    m_textBrowser->setReadOnly(true);
    m_textBrowser->setFont(QFont(QStringLiteral("楷体"), 9));
    column->addWidget(m_textBrowser, 1);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName("progressBar");
    m_progressBar->setValue(0);
    m_progressBar->setAlignment(Qt::AlignCenter);
    m_progressBar->setFont(QFont(m_progressBar->font().family(), 9));
    m_progressBar->setStyleSheet(kProgressBarStyle);
    column->addWidget(m_progressBar);

    auto* buttons = new QHBoxLayout;
    // These object names must match on_button_upgrade_clicked and on_button_cancel_clicked for
    // connectSlotsByName to wire the clicks.
    for (const auto& [name, text] :
         {std::pair{"button_upgrade", tr("升级")}, std::pair{"button_cancel", tr("取消")}}) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setFixedSize(75, 30);
        button->setStyleSheet(kButtonStyle);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
}

void UpgradeDialog::on_button_upgrade_clicked() {
    Q_EMIT SignalStartUpdate();
}

void UpgradeDialog::on_button_cancel_clicked() {
    // close() ends in done, which is where cancelling happens.
    close();
}

void UpgradeDialog::done(int result) {
    // The flag is set before the cancel signal, so any offer or download signal already queued
    // finds the dialog cancelled.
    m_cancelled = true;
    Q_EMIT SignalCancelUpdate();
    CustomDialog::done(result);
}

void UpgradeDialog::slot_update_progress(int value) {
    // The worker sends -1 when a further check still found no offer.
    if (value == -1) {
        UserPrompts::information(this, tr("提示"), tr("暂无更新"));
        return;
    }
    m_progressBar->setValue(value);
}

void UpgradeDialog::slot_show_win(QStringList content_list) {
    if (m_cancelled)
        return; // a closed dialog stays closed
    // Modality changes only while hidden; the registry shows the dialog non-modal.
    if (!isModal()) {
        // Hiding first lets the modality take effect when the dialog is shown again.
        hide();
        setModal(true);
    }
    show();
    // A higher version from another server replaces the lines of the one shown. The server's
    // change list is text, never markup: each line goes in as it reads.
    m_textBrowser->clear();
    QTextCursor end(m_textBrowser->document());
    end.movePosition(QTextCursor::End);
    for (const QString& line : content_list) {
        // A new block is added only once text exists, so the list does not start with an empty
        // paragraph. insertText takes each line literally.
        if (!m_textBrowser->document()->isEmpty())
            end.insertBlock();
        end.insertText(line);
    }
}

void UpgradeDialog::slot_update_failed(QString text) {
    UserPrompts::information(this, tr("提示"), text);
}

QString UpgradeDialog::launchBlocker() const {
    // The checks run in order, and the first reason found is the one reported.
    if (SendDataHandleManager::instance()->upgradeRunning())
        return tr("固件升级正在进行");
    // Ending the program now would cut every unit off mid-step, or leave a table half written.
    if (m_stationTesting && m_stationTesting())
        return tr("产线测试正在进行");
    if (ParameterService::requestRunning())
        return tr("参数表请求正在进行");
    if (SerialPortManager::instance()->servedLink()->anyRecording())
        return tr("正在记录数据");
    return QString();
}

void UpgradeDialog::slot_downloaded(QString installer, QString sha256, bool authenticated) {
    // A download that finished while the dialog was being closed is kept, never started.
    if (m_cancelled)
        return;
    // When something blocks the launch, the user is told where the downloaded installer was kept.
    const QString blocker = launchBlocker();
    if (!blocker.isEmpty()) {
        UserPrompts::information(this, tr("提示"),
                                 tr("%1，安装程序暂不启动。下载的文件已保存：%2").arg(blocker, installer));
        return;
    }
    // An unsigned installer starts only after a "yes" to this question, asked for each download.
    if (!authenticated &&
        !UserPrompts::question(this, tr("警告"),
                               tr("此更新没有签名：无法确认它来自发布者，也无法确认文件未被篡改。"
                                  "运行它可能让恶意程序在本机运行。仍要运行安装程序吗？\n%1")
                                   .arg(installer)))
        return;
    // The launcher is the script the program has just written, never a path from config.ini.
    SettingManager& settings = SettingManager::instance();
    const QString script = QDir::toNativeSeparators(settings.updateVbsFile());
    // If the script cannot be written, nothing is launched.
    if (!settings.writeUpdateScript()) {
        LOG_WARN() << "the launcher script could not be written:" << script;
        UserPrompts::information(this, tr("提示"), tr("启动脚本无法写入：%1").arg(script));
        return;
    }
    // The file may have changed while the questions were open: it is checked as it starts.
    if (fileSha256Hex(installer) != sha256.toLatin1()) {
        LOG_WARN() << "the installer changed after its download:" << installer;
        UserPrompts::information(this, tr("提示"), tr("校验失败"));
        return;
    }
    InstallerLauncher& launcher = InstallerLauncher::current();
    if (!launcher.start(script, installer)) {
        LOG_WARN() << "the installer did not start:" << installer;
        UserPrompts::information(this, tr("提示"), tr("安装程序未能启动：%1").arg(installer));
        return;
    }
    // The bar shows completion and logging stops before the launcher ends the program.
    m_progressBar->setValue(100);
    stopLogging();
    launcher.endProgram();
}
