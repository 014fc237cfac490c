/*
 * Writes the loaded values into one module per pass and then waits for the next module. A click on
 * set starts runWriteLoop. Each pass sets every value through a ParameterService, counts
 * acknowledgements through showProgress and then saves to flash. Between passes the loop polls
 * m_go and m_stopped. Four places change these flags: the click handler, askRetry, onPageMessage
 * (on a bootloader announcement after the quiet spell) and closeEvent. The click and message
 * handlers run while the loop waits, which is why a second click must not start a second loop.
 */
#include "setpromptdialog.h"

#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/parameternames.h"
#include "core/protocolids.h"
#include "link/parameterservice.h"
#include "link/recvdatahandlemanager.h"
#include "link/serialportmanager.h"
#include "widgets/userprompts.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

// buildForm must run before connectSlotsByName: the button's object name "btn_set" is what ties
// its clicked signal to on_btn_set_clicked.
SetPromptDialog::SetPromptDialog(QWidget* parent, const Clock& clock) : QDialog(parent), m_clock(clock) {
    buildForm();
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            [this](int id, const QVariant& var1, const QVariant&) { onPageMessage(id, var1); });
    QMetaObject::connectSlotsByName(this);
}

void SetPromptDialog::buildForm() {
    setWindowTitle(tr("参数设置"));
    m_status = new QLabel(tr("状态：N/A"), this);
    m_status->setObjectName("label_status");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progressBar");
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_setButton = new QPushButton(tr("设置"), this);
    m_setButton->setObjectName("btn_set");
    m_notes = new QLabel(this);
    m_notes->setObjectName("label_import_notes");
    m_notes->setWordWrap(true);
    m_notes->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_notes);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(m_setButton, 0, Qt::AlignRight);
    resize(420, 140);
}

// Parameter names become indices here, and the list of unapplied lines is shown only when it is
// non-empty.
void SetPromptDialog::load(const QMap<QString, float>& namedValues, const QStringList& notes) {
    m_values = parameternames::valuesByIndex(namedValues);
    m_notes->setText(notes.isEmpty() ? QString() : tr("不会被设置的行：") + "\n" + notes.join('\n'));
    m_notes->setVisible(!notes.isEmpty());
}

void SetPromptDialog::on_btn_set_clicked() {
    LOG_INFO() << "设置";
    if (!SerialPortManager::instance()->servedLink()->dataSeen) {
        UserPrompts::critical(this, tr("错误"), tr("未成功连接设备"));
        return;
    }
    // The button's text doubles as the loop's state. Cancel sets stopped and also go, so a wait in
    // progress returns at once and the loop ends.
    if (m_setButton->text() == tr("取消")) {
        m_setButton->setText(tr("设置"));
        m_stopped = true;
        m_go = true;
        m_okCount = 0;
        return;
    }
    // Without a parameter to set a pass would only store flash and report success.
    if (m_values.isEmpty()) {
        UserPrompts::warning(this, tr("警告"), tr("配置文件格式不正确"));
        return;
    }
    m_setButton->setText(tr("取消"));
    m_stopped = false;
    // A loop that has not yet noticed a cancel simply goes on.
    if (!m_running)
        runWriteLoop();
}

void SetPromptDialog::runWriteLoop() {
    m_running = true;
    m_progress->setValue(0);
    while (!m_stopped) {
        // go is true for the first pass and after a retry answered Yes. After a successful pass it
        // is false, so the loop waits for the next module's announcement.
        if (!m_go && !waitForNextPass())
            break;
        m_progress->setValue(0);
        // Cleared so that the following iteration waits unless a handler sets go again.
        m_go = false;
        m_status->setText(tr("状态：正在设置第%1个").arg(m_moduleNumber));

        // The stop predicate lets the pass end early once a cancel or close sets m_stopped.
        ParameterService pass([this] { return m_stopped; });
        pass.setValues(m_values, [this](int acknowledged) { showProgress(acknowledged); });
        // A cancelled pass ends here: asking whether to repeat it would only undo the cancel.
        if (m_stopped)
            break;
        // m_okCount is the acknowledged count from showProgress. For example, 38 acknowledged of
        // 40 values counts as a failed pass.
        if (m_okCount != m_values.size()) {
            m_okCount = 0;
            askRetry(tr("未能全部设置成功,是否重试"), false);
            continue;
        }
        m_okCount = 0;
        const bool stored = pass.storeToFlash();
        if (m_stopped)
            break; // cancelled while waiting for the flash save: no question
        if (stored) {
            m_go = false;
            m_status->setText(tr("状态：第%1个设置成功").arg(m_moduleNumber));
            ++m_moduleNumber;
            // Starts the quiet spell during which this module's own restart announcement is
            // ignored.
            m_lastPassEnd = m_clock.nowMs();
            continue;
        }
        LOG_INFO() << "存储参数失败 " << pass.lastAckResult();
        askRetry(tr("存储参数失败,是否重试"), true);
    }
    m_running = false;
}

bool SetPromptDialog::waitForNextPass() {
    CommonFunctions::BoundedWait wait;
    // There is no deadline: only go or stopped ends the wait, checked every kNextModulePollMs.
    wait.deadlineMs = std::numeric_limits<qint64>::max();
    wait.pauseMs = kNextModulePollMs;
    // Closing and cancelling set go as well: being stopped wins.
    wait.met = [this] { return m_go || m_stopped; };
    CommonFunctions::waitUntil(wait);
    return !m_stopped;
}

// Yes repeats the pass at once. No keeps go false and restarts the quiet spell, so the loop waits
// for another module. Any other answer leaves go as it is.
void SetPromptDialog::askRetry(const QString& question, bool logOtherAnswer) {
    const QMessageBox::StandardButton answer =
        UserPrompts::current().showMessage(this, QMessageBox::Warning, tr("警告"), question,
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        m_go = true;
    } else if (answer == QMessageBox::No) {
        m_go = false;
        m_lastPassEnd = m_clock.nowMs();
    } else if (logOtherAnswer) {
        LOG_INFO() << "退出设置";
    }
}

void SetPromptDialog::showProgress(int acknowledged) {
    m_okCount = acknowledged;
    // m_values is never empty here, because a loop starts only with values loaded. For example, 3
    // of 8 acknowledged gives 3*100/8 = 37.
    m_progress->setValue(acknowledged * 100 / m_values.size());
}

void SetPromptDialog::onPageMessage(int id, const QVariant& var1) {
    if (id != PageMessage::ParamPageBytes)
        return;
    // Found in the bytes as read: the announcement can come between stream frames (whose bytes
    // are no text) and across two reads.
    for (const char byte : var1.toByteArray())
        m_announcements.feed(quint8(byte));
    if (!m_announcements.take(FirmwareImage::Bootloader::Hc32))
        return;
    // Announcements closer than kNextModuleQuietMs to the last pass end are dropped. If the pass
    // ended at 10000 ms, one at 11500 ms is ignored and one at 12500 ms releases the next pass.
    if (!m_go && m_clock.nowMs() - m_lastPassEnd > kNextModuleQuietMs)
        m_go = true;
}

void SetPromptDialog::closeEvent(QCloseEvent* event) {
    m_stopped = true;
    m_go = true;
    m_okCount = 0;
    // The module count restarts at 1, so reopening the dialog numbers modules afresh.
    m_moduleNumber = 1;
    m_setButton->setText(tr("设置"));
    m_status->setText(tr("状态：N/A"));
    QDialog::closeEvent(event);
}
