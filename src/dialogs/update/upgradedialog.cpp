#include "upgradedialog.h"

#include "workerthreadupdate.h"

#include "core/threadstop.h"
#include "widgets/userprompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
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

    m_thread = new QThread(this);
    auto* worker = new WorkerThreadUpdate;
    worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(m_thread, &QThread::started, worker, &WorkerThreadUpdate::slot_check_upgrade);
    connect(this, &UpgradeDialog::SignalStartUpdate, worker, &WorkerThreadUpdate::slot_start_upgrade);
    connect(this, &UpgradeDialog::SignalCancelUpdate, worker, &WorkerThreadUpdate::slot_cancel_update);
    connect(worker, &WorkerThreadUpdate::SignalChangeProgress, this, &UpgradeDialog::slot_update_progress);
    connect(worker, &WorkerThreadUpdate::SignalShowWin, this, &UpgradeDialog::slot_show_win);
    connect(worker, &WorkerThreadUpdate::SignalUpdateFailed, this, &UpgradeDialog::slot_update_failed);
    m_thread->start(QThread::InheritPriority);
}

UpgradeDialog::~UpgradeDialog() {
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
    Q_EMIT SignalCancelUpdate();
    close();
}

void UpgradeDialog::slot_update_progress(int value) {
    if (value == -1) {
        UserPrompts::information(this, tr("提示"), tr("暂无更新"));
        return;
    }
    m_progressBar->setValue(value);
}

void UpgradeDialog::slot_show_win(QStringList content_list) {
    // Modality changes only while hidden; the registry shows the dialog non-modal.
    if (!isModal()) {
        hide();
        setModal(true);
    }
    show();
    for (const QString& line : content_list)
        m_textBrowser->append(line);
}

void UpgradeDialog::slot_update_failed(QString text) {
    UserPrompts::information(this, tr("提示"), text);
}
