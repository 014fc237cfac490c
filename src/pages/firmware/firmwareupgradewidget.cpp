/*
 * Builds the firmware page by hand on three stacked sub-pages (upgrade, tools, information) and
 * ties them to the link singletons. A start goes from on_btn_update_clicked through
 * FirmwareUpgradeForm::start and the parameter keeper to SendDataHandleManager, which returns the
 * run handle kept in m_run. Progress, batch questions and firmware information come back as page
 * messages through slot_display_updata_data. The text of the upgrade button doubles as the run
 * state: the run caption means a click cancels, and the idle caption means a click starts.
 * m_request carries the last accepted request and the adapter options into the next start.
 */
#include "firmwareupgradewidget.h"

#include "core/firmwareinfo.h"
#include "core/log.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/canadapterprobe.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "widgets/layoutscaler.h"
#include "widgets/userprompts.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>

namespace {

// The size the hand-placed coordinates below are written for; LayoutScaler stretches everything
// from this size when the page is resized.
constexpr int kDesignedWidth = 989;
constexpr int kDesignedHeight = 646;
// The upgrade button's caption during a run. on_btn_update_clicked and ResetCurrentPage compare
// the button text with it to tell a cancel click from a start click, so the two captions must stay
// distinct after translation.
const char* const kRunText = QT_TRANSLATE_NOOP("FirmwareUpgradeWidget", "取消升级");
const char* const kIdleText = QT_TRANSLATE_NOOP("FirmwareUpgradeWidget", "升级");

// Sets the object name that connectSlotsByName matches against the on_<name>_<signal> slots, so
// renaming a widget here unhooks its slot without any error.
template <class W> W* make(QWidget* parent, const char* name, const QRect& geometry) {
    auto* widget = new W(parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
    auto* widget = make<QLabel>(parent, name, geometry);
    widget->setText(text);
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
    auto* widget = make<QPushButton>(parent, name, geometry);
    widget->setText(text);
    return widget;
}

QGroupBox* group(QWidget* parent, const char* name, const QString& title, const QRect& geometry) {
    auto* widget = make<QGroupBox>(parent, name, geometry);
    widget->setTitle(title);
    return widget;
}

// Cuts a path at its last slash, so C:/fw/a.firmware gives C:/fw; the file dialogs use it to
// remember folders.
QString directoryOf(const QString& path) {
    return path.left(path.lastIndexOf('/'));
}

} // namespace

// buildForm must come before connectSlotsByName, which only hooks slots to children that already
// carry their object names.
FirmwareUpgradeWidget::FirmwareUpgradeWidget(QWidget* parent) : QWidget(parent) {
    buildForm();
    QMetaObject::connectSlotsByName(this);
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            &FirmwareUpgradeWidget::slot_display_updata_data);
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalResetPage, this,
            &FirmwareUpgradeWidget::ResetCurrentPage);
    // The probe fills the PCAN channel list asynchronously: eventFilter starts it when the list is
    // clicked, and showPcanChannels takes its result.
    m_pcanProbe = new CanAdapterProbe(this);
    connect(m_pcanProbe, &CanAdapterProbe::finished, this, &FirmwareUpgradeWidget::showPcanChannels);
    m_pcanName->installEventFilter(this);
    // The scaler is made after buildForm, so width() and height() are the designed 989 by 646 it
    // scales from. record() snapshots the registered geometries, so it must follow every
    // registerWidget call.
    m_scaler = std::make_unique<LayoutScaler>(this, width(), height());
    m_scaler->setKindMask(LayoutScaler::AllKinds);
    m_scaler->registerWidget(m_stack);
    // The form's frames and bars are placed by hand like their contents, so they follow the same
    // stretch; otherwise the scaled contents leave their unscaled group boxes and are cut off.
    for (QWidget* frame : findChildren<QGroupBox*>())
        m_scaler->registerWidget(frame);
    for (QWidget* bar : findChildren<QProgressBar*>())
        m_scaler->registerWidget(bar);
    for (QWidget* text : findChildren<QTextEdit*>())
        m_scaler->registerWidget(text);
    m_scaler->record();
}

FirmwareUpgradeWidget::~FirmwareUpgradeWidget() = default;

// The order of addWidget fixes the sub-page indexes that SlotChangeSubWidget selects: 0 is
// upgrade, 1 is tools and 2 is information.
void FirmwareUpgradeWidget::buildForm() {
    resize(kDesignedWidth, kDesignedHeight);
    m_stack =
        make<QStackedWidget>(this, "stackedWidget_firmware", QRect(0, 0, kDesignedWidth, kDesignedHeight));
    m_stack->addWidget(buildUpgradePage());
    m_stack->addWidget(buildToolsPage());
    m_stack->addWidget(buildInfoPage());
}

QWidget* FirmwareUpgradeWidget::buildUpgradePage() {
    auto* page = new QWidget;
    page->setObjectName("page_upgrade");

    auto* other = group(page, "groupBox_other", tr("其它设置"), QRect(30, 20, 900, 70));
    // Its clicked slot stores the tick in m_request.selfUpgradeAdapter.
    m_adapterCheck = make<QCheckBox>(other, "checkBox_usb_to_can_ourself_updata", QRect(20, 30, 220, 24));
    m_adapterCheck->setText(tr("USB转CAN模块自身升级"));
    label(other, "label_3", tr("USB转CAN波特率"), QRect(300, 30, 120, 24));
    m_adapterBaud = make<QComboBox>(other, "comboBox_usb_to_can_baud", QRect(430, 30, 120, 24));
    // The item order must match kRates in on_btn_set_usb_o_can_baud_clicked, which maps index 0, 1
    // and 2 to 1000000, 500000 and 250000.
    m_adapterBaud->addItems({"1Mbps", "500Kbps", "250Kbps"});
    m_adapterBaud->setMaxVisibleItems(35);
    button(other, "btn_set_usb_o_can_baud", tr("设置"), QRect(570, 30, 80, 24));

    auto* operation = group(page, "groupBox_operation", tr("升级操作"), QRect(30, 100, 900, 70));
    label(operation, "label", tr("文件："), QRect(20, 30, 50, 24));
    button(operation, "pushButton", tr("打开文件"), QRect(70, 28, 90, 28));
    m_path = make<QLineEdit>(operation, "lineEdit", QRect(170, 30, 580, 24));
    m_update = button(operation, "btn_update", tr(kIdleText), QRect(770, 28, 100, 28));

    auto* settings = group(page, "groupBox_settings", tr("升级设置"), QRect(30, 180, 900, 70));
    m_serial = make<QRadioButton>(settings, "btn_serial_upload", QRect(20, 30, 120, 24));
    m_serial->setText(tr("串口模式"));
    // Serial starts ticked, and the four buttons share one group box, so they exclude each other.
    m_serial->setChecked(true);
    m_compatible = make<QRadioButton>(settings, "btn_quorra_updata", QRect(160, 30, 120, 24));
    m_compatible->setText(tr("兼容模式"));
    m_batch = make<QRadioButton>(settings, "btn_ahrs_batch_updata", QRect(300, 30, 120, 24));
    m_batch->setText(tr("批量升级"));
    m_pcan = make<QRadioButton>(settings, "btn_pcan_updata", QRect(440, 30, 120, 24));
    m_pcan->setText(tr("PCAN升级"));

    m_progress = make<QProgressBar>(page, "upgradeProgressBar", QRect(130, 270, 800, 24));
    m_progress->setValue(0);
    m_labelUpgrade = label(page, "label_upgrade", tr("升级进度："), QRect(30, 270, 100, 24));
    m_finished = label(page, "finished_number", tr("已升级数量：N/A"), QRect(30, 310, 200, 24));
    m_notFinished = label(page, "not_finished_number", tr("未升级数量：N/A"), QRect(250, 310, 200, 24));
    m_prompt = label(page, "label_prompt", QString(), QRect(30, 350, 900, 24));

    auto* pcanGroup = group(page, "groupBox_4_customLayout", tr("PCAN升级设置"), QRect(30, 390, 900, 70));
    m_pcanName = make<QComboBox>(pcanGroup, "comboBox_pcan_name", QRect(20, 30, 200, 24));
    // These two lists are not kept in members; only m_pcanName is read back.
    make<QComboBox>(pcanGroup, "comboBox_product_name", QRect(240, 30, 200, 24));
    make<QComboBox>(pcanGroup, "comboBox_pcan_baudrate", QRect(460, 30, 200, 24));
    return page;
}

QWidget* FirmwareUpgradeWidget::buildToolsPage() {
    auto* page = new QWidget;
    page->setObjectName("page_tools");
    auto* crc = group(page, "groupBox_crc", tr("华大固件crc计算"), QRect(30, 20, 900, 150));
    label(crc, "label_file_4", tr("文件："), QRect(20, 30, 50, 24));
    button(crc, "btn_crc_open_file", tr("打开文件"), QRect(70, 28, 90, 28));
    m_crcPath = make<QLineEdit>(crc, "lineEdit_filePath_crc", QRect(170, 30, 580, 24));
    button(crc, "btn_crc", tr("计算"), QRect(770, 28, 100, 28));
    label(crc, "label_file_5", tr("CRC："), QRect(20, 75, 50, 24));
    m_crcName = make<QTextEdit>(crc, "textEdit_filePath_crc_calculated", QRect(70, 70, 800, 60));

    auto* crypt = group(page, "groupBox_crypt", tr("加密"), QRect(30, 190, 900, 120));
    label(crypt, "label_file_2", tr("文件："), QRect(20, 30, 50, 24));
    button(crypt, "btn_crypt_open_file", tr("打开文件"), QRect(70, 28, 90, 28));
    m_cryptPath = make<QLineEdit>(crypt, "lineEdit_filePath_crypt", QRect(170, 30, 580, 24));
    button(crypt, "btn_crypt", tr("加密文件"), QRect(770, 28, 100, 28));
    m_cryptProgress = make<QProgressBar>(crypt, "cryptProgressBar", QRect(20, 75, 850, 24));
    m_cryptProgress->setValue(0);
    return page;
}

QWidget* FirmwareUpgradeWidget::buildInfoPage() {
    auto* page = new QWidget;
    page->setObjectName("page_info");
    button(page, "btn_get_message", tr("获取信息"), QRect(30, 20, 100, 28));
    m_info = make<QTextEdit>(page, "textEdit_firmware_info", QRect(30, 60, 900, 400));
    m_info->setStyleSheet("background-color: white;");
    return page;
}

// The null check covers resize events that arrive before the constructor has made the scaler.
void FirmwareUpgradeWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_scaler)
        m_scaler->rescale();
}

// Requests for other pages, and indexes outside 0 to count-1, are ignored.
void FirmwareUpgradeWidget::SlotChangeSubWidget(QString class_name, int check_which_one) {
    if (class_name == QLatin1String("FirmwareUpgradeWidget") && check_which_one >= 0 &&
        check_which_one < m_stack->count())
        m_stack->setCurrentIndex(check_which_one);
}

FirmwareUpgradeForm::Choice FirmwareUpgradeWidget::choice() const {
    using Choice = FirmwareUpgradeForm::Choice;
    // The buttons are checked in this order; None comes back only when no button is checked.
    if (m_batch->isChecked())
        return Choice::Batch;
    if (m_serial->isChecked())
        return Choice::Serial;
    if (m_compatible->isChecked())
        return Choice::Compatible;
    if (m_pcan->isChecked())
        return Choice::Pcan;
    return Choice::None;
}

// ---- Start, cancel and progress ----

void FirmwareUpgradeWidget::on_btn_update_clicked() {
    // The caption tells the state: the run caption means this click cancels. cancel and then
    // finish are called on the run this page started last.
    if (m_update->text() == tr(kRunText)) {
        if (m_run) {
            m_run->cancel();
            m_run->finish();
        }
        // Without a worker the page goes back to idle at once. With one, it shows a waiting
        // prompt, and showProgress resets the page when the Cancelled report arrives with
        // cancelRequested set.
        if (!SerialPortManager::instance()->worker()) {
            m_labelUpgrade->setText(tr("升级结束："));
            m_prompt->clear();
            m_update->setText(tr(kIdleText));
        } else {
            m_prompt->setText(tr("正在取消升级..."));
        }
        return;
    }
    m_labelUpgrade->setText(tr("升级进度："));
    m_progress->setValue(0);
    const QString path = m_path->text();
    // The folder is remembered even when the start is refused below.
    if (!path.isEmpty())
        SettingManager::instance().setFirmwareFilePath(directoryOf(path));
    // The CAN fields of the served link's configuration feed a PCAN request.
    const LinkConfig link = SerialPortManager::instance()->servedLink()->config();
    const FirmwareUpgradeForm::Start start =
        FirmwareUpgradeForm::start(choice(), path, m_request, {link.channel, link.bitrateCode, link.id});
    // A refusal sends nothing and leaves m_request and the button unchanged.
    if (start.refused) {
        if (start.warning)
            UserPrompts::warning(this, start.title, start.text);
        else
            UserPrompts::information(this, start.title, start.text);
        return;
    }
    // A notice is shown, but the start still goes on.
    if (!start.text.isEmpty())
        UserPrompts::information(this, start.title, start.text);
    // The parameter keeper may back up the module or take the user's refusal. The request becomes
    // m_request only after the keeper agrees, so a refused or vetoed start leaves the previous
    // request to supply the next start's mode.
    if (!m_paramKeeper.beforeRun(this, start.request))
        return;
    m_request = start.request;
    m_update->setText(tr(kRunText));
    // Cancel, batch answers and endRun all act on this returned handle.
    m_run = SendDataHandleManager::instance()->startUpgrade(m_request);
    LOG_DEBUG() << "*****000*****";
}

void FirmwareUpgradeWidget::slot_display_updata_data(int id, QVariant var1, QVariant var2) {
    switch (id) {
    case PageMessage::UpgradeProgress:
        showProgress(var1.value<UpgradeProcessInformation>(), var2.toString());
        break;
    // The run waits for this answer. No ends the run here, because the Cancelled report that
    // follows carries no cancel request and showProgress would not reset the page for it.
    case PageMessage::BatchConfirm: {
        const auto answer = UserPrompts::current().showMessage(
            this, QMessageBox::Warning, tr("warning"), tr("设备数量是否符合实际"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (m_run)
            m_run->answerModuleCount(answer == QMessageBox::Yes);
        if (answer != QMessageBox::Yes) {
            // The run ends here: its cancel report comes without a cancel asked.
            endRun();
            m_prompt->clear();
        }
        break;
    }
    case PageMessage::FirmwareInfo:
        m_info->setPlainText(firmwareInfoText(var1.value<FirmwareInfoPayload>()));
        break;
    default:
        break;
    }
}

void FirmwareUpgradeWidget::showProgress(const UpgradeProcessInformation& info, const QString& text) {
    // A report without a text leaves the last one standing: a failure's cause stays in view.
    if (!text.isEmpty() || info.status == UpgradeStatus::Running)
        m_prompt->setText(text);
    m_progress->setValue(int(info.progress));
    m_finished->setText(tr("已升级数量：") + QString::number(info.finished));
    m_notFinished->setText(tr("未升级数量：") + QString::number(info.remaining));
    // Progress 100 is tested first, so a finished run counts as a success whatever its status.
    // UpgradeFinished goes to the other pages before the success box, and the backup comparison is
    // offered after that box.
    if (info.progress == 100) {
        endRun();
        m_prompt->clear();
        Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::UpgradeFinished,
                                                                          QVariant(), QVariant());
        UserPrompts::information(this, tr("提示"), tr("全部升级成功"));
        m_paramKeeper.afterSuccess(this);
    } else if (info.status == UpgradeStatus::Failed) {
        endRun();
        UserPrompts::information(this, tr("提示"), tr("升级失败"));
    } else if (info.status == UpgradeStatus::Cancelled && m_run && m_run->cancelRequested()) {
        LOG_DEBUG() << "取消升级 " << m_run->cancelRequested();
        endRun();
        m_prompt->clear();
    }
}

// Returns the button to its idle caption, which makes the next click a start, and lets the run
// finish. The progress values stay as they were.
void FirmwareUpgradeWidget::endRun() {
    m_labelUpgrade->setText(tr("升级结束："));
    m_update->setText(tr(kIdleText));
    if (m_run)
        m_run->finish();
}

// Reuses the cancel branch of on_btn_update_clicked. The caption check ensures this path never
// starts a run.
void FirmwareUpgradeWidget::ResetCurrentPage() {
    if (m_run && m_run->isRunning() && m_update->text() == tr(kRunText))
        on_btn_update_clicked();
}

// The dialog opens in the folder saved at the last start.
void FirmwareUpgradeWidget::on_pushButton_clicked() {
    const QString path = UserPrompts::current().openFileName(this, tr("open file"),
                                                             SettingManager::instance().firmwareFilePath(),
                                                             tr("Firmware Files (*.firmware)"));
    if (!path.isEmpty())
        m_path->setText(path);
}

// Kept in m_request, which start receives as previous at the next upgrade click.
void FirmwareUpgradeWidget::on_checkBox_usb_to_can_ourself_updata_clicked(bool checked) {
    m_request.selfUpgradeAdapter = checked;
    LOG_DEBUG() << "checked" << checked;
}

void FirmwareUpgradeWidget::on_btn_set_usb_o_can_baud_clicked() {
    // Nothing is sent unless a serial port has been asked open.
    if (!SerialPortManager::instance()->serialOpenRequested()) {
        UserPrompts::information(this, tr("提示"), tr("请连接串口"));
        return;
    }
    static const quint32 kRates[] = {1000000, 500000, 250000};
    const int index = m_adapterBaud->currentIndex();
    // An index outside 0 to 2, such as -1 for an empty list, falls back to 1000000. The request
    // goes out at once as an AdapterBitRate upgrade message and stays in m_request with that mode.
    m_request.baudRate = index >= 0 && index < 3 ? kRates[index] : kRates[0];
    m_request.upgradeMode = UpgradeMode::AdapterBitRate;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(
        WorkerMessage::Upgrade, QVariant::fromValue(m_request), QVariant());
}

// ---- The file tools ----

void FirmwareUpgradeWidget::on_btn_crc_open_file_clicked() {
    // The chosen file path is saved, and the next CRC dialog starts from it.
    const QString path = UserPrompts::current().openFileName(
        this, tr("打开文件"), SettingManager::instance().preCrcPath(), tr("firmware Files (*.firmware)"));
    if (path.isEmpty())
        return;
    m_crcPath->setText(path);
    LOG_DEBUG() << "m_crc_file_path" << path;
    SettingManager::instance().setPreCrcPath(path);
}

void FirmwareUpgradeWidget::on_btn_crc_clicked() {
    const QString path = m_crcPath->text();
    if (path.isEmpty())
        return;
    quint32 crc = 0;
    QString error;
    // An error text is shown even when a name also came back. An empty name leaves the last result
    // in the box.
    const QString name = FirmwareUpgradeForm::crcToolName(path, &crc, &error);
    if (!error.isEmpty())
        UserPrompts::warning(this, tr("警告"), error);
    if (name.isEmpty())
        return;
    LOG_DEBUG() << "sum = " << crc;
    m_crcName->setPlainText(name);
}

void FirmwareUpgradeWidget::on_btn_crypt_open_file_clicked() {
    // The folder of the last pick in this session wins; otherwise the dialog uses the folder of
    // the saved path.
    const QString startDir =
        m_cryptDir.isEmpty() ? directoryOf(SettingManager::instance().preCryptPath()) : m_cryptDir;
    const QString path =
        UserPrompts::current().openFileName(this, tr("打开待加密文件"), startDir, tr("bin Files (*.bin)"));
    if (path.isEmpty())
        return;
    m_cryptPath->setText(path);
    LOG_DEBUG() << "m_crypt_file_path" << path;
    SettingManager::instance().setPreCryptPath(path);
    m_cryptDir = directoryOf(path);
}

void FirmwareUpgradeWidget::on_btn_crypt_clicked() {
    const QString from = m_cryptPath->text();
    if (from.isEmpty())
        return;
    // The suggested name is today's date in yyyyMMdd form plus -imu, placed in the last save
    // folder when there is one.
    const QString saveDir = SettingManager::instance().preSaveCryptPath();
    const QString suggested = QDate::currentDate().toString("yyyyMMdd") + "-imu";
    const QString to = UserPrompts::current().saveFileName(
        this, tr("保存文件"), saveDir.isEmpty() ? suggested : saveDir + "/" + suggested, tr("(*.firmware)"));
    if (to.isEmpty())
        return;
    // The save folder is remembered before encrypting, so it is kept even when encryption fails.
    SettingManager::instance().setPreSaveCryptPath(directoryOf(to));
    m_progress->setValue(0);
    LOG_DEBUG() << "fileNameFrom" << from;
    LOG_DEBUG() << "fileNameTo" << to;
    QString error;
    // A failure shows encryptFile's message; the tool bar jumps to 100 only on success.
    if (!FirmwareUpgradeForm::encryptFile(from, to, &error)) {
        UserPrompts::warning(this, tr("Recent Files"), error);
        return;
    }
    m_cryptProgress->setValue(100);
}

// ---- Firmware information and the PCAN channels ----

void FirmwareUpgradeWidget::on_btn_get_message_clicked() {
    // A link that has not delivered data yet gets no commands.
    if (!SerialPortManager::instance()->servedLink()->dataSeen) {
        UserPrompts::critical(this, tr("错误"), tr("未成功连接设备"));
        return;
    }
    LOG_DEBUG() << "获取信息";
    m_info->clear();
    // Two command lists are sent in this order, set-mode first. m_info was cleared above, so the
    // FirmwareInfo page message fills it afresh.
    const QVariantList requests[] = {
        {int(Command::SetMode), 100.0f, 0.0f, 4660u, 43981u, 100u, 200u},
        {int(Command::FirmwareInfo), 100.0f, 200.0f, 300u, 400u, 500u, 600u},
    };
    for (const QVariantList& request : requests)
        Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::FirmwareCommands,
                                                                         request, QVariant());
}

// A press on the channel list restarts the probe. The event still goes on to the base filter, so
// the list opens as usual.
bool FirmwareUpgradeWidget::eventFilter(QObject* watched, QEvent* event) {
    // The list is refilled when the probe reports.
    if (watched == m_pcanName && event->type() == QEvent::MouseButtonPress)
        m_pcanProbe->start();
    return QWidget::eventFilter(watched, event);
}

// Replaces the whole list; a placeholder item keeps it from being empty when no adapter is found.
void FirmwareUpgradeWidget::showPcanChannels(const QList<TPCANHandle>& channels) {
    m_pcanName->clear();
    m_pcanName->addItems(CanAdapterProbe::adapterNames(channels));
    if (m_pcanName->count() == 0)
        m_pcanName->addItem(tr("未检测到设备"));
    SetAdjustToContentOfComboBox(m_pcanName);
}

// Widens only the popup view, not the closed box, to the widest item text plus the scroll bar's
// width plus 20 pixels. For example, 150 + 17 + 20 gives 187.
void FirmwareUpgradeWidget::SetAdjustToContentOfComboBox(QComboBox* comboBox) {
    int widest = 0;
    const QFontMetrics metrics(comboBox->font());
    for (int i = 0; i < comboBox->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(comboBox->itemText(i)));
    comboBox->view()->setMinimumWidth(widest + comboBox->view()->verticalScrollBar()->sizeHint().width() +
                                      20);
}
