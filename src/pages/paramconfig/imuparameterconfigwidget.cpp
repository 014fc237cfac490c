/*
 * Builds the parameter page in code and binds most buttons and combos by object name:
 * connectSlotsByName links each on_<objectName>_<signal> slot, so renaming a widget or a slot
 * breaks that link. Reads, writes and table requests go out through ParameterService. The answers
 * come back as page messages through RecvDataHandleManager into slot_display_parameter_config,
 * which drops them unless the page is active. Before writing, a form is collected into an
 * ImuParameterForm::Form to be checked and encoded. A received record is turned into a Display
 * before the widgets are set. Export takes two steps: the path is tested and stored, and the
 * table's arrival writes the file.
 */
#include "imuparameterconfigwidget.h"

#include "coordparamsset.h"
#include "setpromptdialog.h"

#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/metatypes.h"
#include "core/parameterfile.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/notifymsgmanager.h"
#include "link/parameterservice.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "widgets/layoutscaler.h"
#include "widgets/userprompts.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// The size the page is built at. The layout scaler records its children at this size and scales
// from it.
constexpr int kDesignedWidth = 989;
constexpr int kDesignedHeight = 646;
const char* const kAxisSuffixes[3] = {"_x", "_y", "_z"};

} // namespace

// buildForm resizes to the designed size, so width() and height() below already give 989 by 646
// when the scaler is created.
ImuParameterConfigWidget::ImuParameterConfigWidget(QWidget* parent) : QWidget(parent) {
    buildForm();
    m_setPrompt = new SetPromptDialog(this);
    // The import handler stores the folder of the last imported file under this setting, so the
    // field starts with that folder.
    m_configPath->setText(SettingManager::instance().paramTableConfigPath());

    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            &ImuParameterConfigWidget::slot_display_parameter_config);
    // Only the first string of a log message reaches the status line; the int is ignored.
    connect(NotifyMsgManager::instance(), &NotifyMsgManager::LogMsgParamConfig, this,
            [this](int, const QStringList& list) {
                if (!list.isEmpty())
                    m_status->setText(list.first());
            });
    // This must run after buildForm, since it matches slots to the object names of children that
    // already exist.
    QMetaObject::connectSlotsByName(this);

    // record() takes the sizes the scaler later rescales from, so it runs after the form and its
    // designed size are in place.
    m_scaler = std::make_unique<LayoutScaler>(this, width(), height());
    m_scaler->setKindMask(LayoutScaler::AllKinds);
    m_scaler->record();
}

ImuParameterConfigWidget::~ImuParameterConfigWidget() {
    // A page that goes while shown takes no more reads.
    if (isActive())
        setActive(false);
}

// The send side is told on every show and hide. The destructor calls this with false, so the flag
// does not stay set once the page is gone.
void ImuParameterConfigWidget::setActive(bool active) {
    ActivatablePage::setActive(active);
    SendDataHandleManager::instance()->setParamPageShown(active);
}

// ---- form ----

void ImuParameterConfigWidget::buildForm() {
    // The page is sized before its layouts are made, so the scaler's base size is the designed
    // one.
    resize(kDesignedWidth, kDesignedHeight);

    auto* readButton = new QPushButton(tr("读取参数"), this);
    readButton->setObjectName("button_read");
    auto* writeButton = new QPushButton(tr("设置参数"), this);
    writeButton->setObjectName("button_write");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(readButton);
    buttons->addWidget(writeButton);

    m_coordParams = new CoordParamsSet(this);
    m_coordParams->setObjectName("coordParamsSet");
    auto* coordGroup = new QGroupBox(tr("坐标系设置"), this);
    (new QVBoxLayout(coordGroup))->addWidget(m_coordParams);

    m_status = new QLabel(tr("状态：N/A"), this);
    m_status->setObjectName("label_status");

    auto* columns = new QHBoxLayout;
    // Equal stretch gives the parameter group and the coordinate group the same width.
    columns->addWidget(buildParameterGroup(), 1);
    columns->addWidget(coordGroup, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buildOtherGroup());
    layout->addLayout(buttons);
    layout->addWidget(buildFileRow());
    layout->addWidget(m_status);
    layout->addStretch();
}

QWidget* ImuParameterConfigWidget::buildParameterGroup() {
    auto* group = new QGroupBox(tr("用户参数"), this);
    auto* grid = new QGridLayout(group);
    // Three of these object names match slots that make the combo editable on its Custom entry;
    // the filter and bias combos have no slot.
    m_streamState = addCombo("combo_box_stream_status", ImuParameterForm::streamStateEntries());
    m_baud = addCombo("comboBoxBaud", ImuParameterForm::baudEntries());
    m_update = addCombo("comboBoxUpdate", ImuParameterForm::updateRateEntries());
    m_accelFilter = addCombo("comboBoxAccelLpf", ImuParameterForm::filterEntries());
    m_gyroFilter = addCombo("comboBoxGyroLpy", ImuParameterForm::filterEntries());
    m_gyroBias = addCombo("comboBoxGyroBias", ImuParameterForm::gyroBiasEntries());
    // The array order is the row order of the grid.
    const QPair<QString, QComboBox*> rows[] = {
        {tr("初始数据流状态"), m_streamState}, {tr("波特率"), m_baud},
        {tr("更新率(Hz)"), m_update},          {tr("加速度计滤波器"), m_accelFilter},
        {tr("陀螺仪滤波器"), m_gyroFilter},    {tr("自动扣陀螺零偏"), m_gyroBias},
    };
    int row = 0;
    for (const auto& [caption, box] : rows) {
        grid->addWidget(new QLabel(caption, group), row, 0);
        grid->addWidget(box, row++, 1);
    }
    // The gyro biases take part in reading and writing without being shown.
    const QString biasCaptions[3] = {tr("陀螺零偏X"), tr("陀螺零偏Y"), tr("陀螺零偏Z")};
    for (int axis = 0; axis < 3; ++axis) {
        auto* label = new QLabel(biasCaptions[axis], group);
        // The object names become labelGyroBias_x, labelGyroBias_y and labelGyroBias_z.
        label->setObjectName(QStringLiteral("labelGyroBias") + kAxisSuffixes[axis]);
        m_gyroBiasValues[axis] =
            addLineEdit(qPrintable(QStringLiteral("lineEditGyroBias") + kAxisSuffixes[axis]));
        grid->addWidget(label, row, 0);
        grid->addWidget(m_gyroBiasValues[axis], row++, 1);
        label->hide();
        m_gyroBiasValues[axis]->hide();
    }
    return group;
}

QWidget* ImuParameterConfigWidget::buildOtherGroup() {
    auto* group = new QGroupBox(tr("其他参数"), this);
    group->setObjectName("groupBox_other_params");
    auto* grid = new QGridLayout(group);
    const QString angleCaptions[3] = {tr("安装角X"), tr("安装角Y"), tr("安装角Z")};
    for (int axis = 0; axis < 3; ++axis) {
        m_installAngles[axis] =
            addLineEdit(qPrintable(QStringLiteral("lineEditInstallAngle") + kAxisSuffixes[axis]));
        // Each axis takes two grid columns, caption then field: X in columns 0 and 1, Y in 2 and
        // 3, Z in 4 and 5.
        grid->addWidget(new QLabel(angleCaptions[axis], group), 0, 2 * axis);
        grid->addWidget(m_installAngles[axis], 0, 2 * axis + 1);
    }
    m_coordinate = addLineEdit("lineEditCoordinate");
    m_canId = addLineEdit("lineEditCanId");
    grid->addWidget(new QLabel(tr("坐标系"), group), 1, 0);
    grid->addWidget(m_coordinate, 1, 1);
    grid->addWidget(new QLabel(tr("CAN ID"), group), 1, 2);
    grid->addWidget(m_canId, 1, 3);
    group->hide(); // still read and written
    return group;
}

QWidget* ImuParameterConfigWidget::buildFileRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_configPath = new QLineEdit(row);
    m_configPath->setObjectName("lineEdit_config_path");
    // btn_open_config_path, btn_import_config and btn_export_param match the on_..._clicked slots
    // of the file row.
    auto* open = new QPushButton(tr("..."), row);
    open->setObjectName("btn_open_config_path");
    auto* import = new QPushButton(tr("一键导入"), row);
    import->setObjectName("btn_import_config");
    auto* exportButton = new QPushButton(tr("导出参数"), row);
    exportButton->setObjectName("btn_export_param");
    layout->addWidget(new QLabel(tr("配置文件"), row));
    layout->addWidget(m_configPath, 1);
    layout->addWidget(open);
    layout->addWidget(import);
    layout->addWidget(exportButton);
    return row;
}

// Each combo is filtered by this page, so eventFilter sees its mouse moves.
QComboBox* ImuParameterConfigWidget::addCombo(const char* objectName, const QStringList& entries) {
    auto* box = new QComboBox(this);
    box->setObjectName(objectName);
    box->addItems(entries);
    // With NoInsert, pressing Enter in an editable combo does not add the typed value as a new
    // item.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->installEventFilter(this);
    return box;
}

QLineEdit* ImuParameterConfigWidget::addLineEdit(const char* objectName) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    return edit;
}

// Events of other widgets, and non-move events of combos, go on to the base handling.
bool ImuParameterConfigWidget::eventFilter(QObject* watched, QEvent* event) {
    // A combo must not change under a mouse passing over the page.
    if (event->type() == QEvent::MouseMove && qobject_cast<QComboBox*>(watched))
        return true;
    return QWidget::eventFilter(watched, event);
}

void ImuParameterConfigWidget::resizeEvent(QResizeEvent* event) {
    // The scaler works from the sizes recorded in the constructor, so it runs before the base
    // resize handling.
    m_scaler->rescale();
    QWidget::resizeEvent(event);
    // The scaler moved laid-out children along with everything else; their layouts place
    // them again at the next pass.
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
}

// ---- custom entries ----

void ImuParameterConfigWidget::followCustomEntry(QComboBox* box, int index) {
    // Only the last item counts as custom; index -1 from a cleared combo does not. In a 5-entry
    // stream list, only index 4 is.
    const bool custom = index >= 0 && index == box->count() - 1;
    // When the editable state already matches, nothing is redone, so choosing another fixed entry
    // leaves the combo as it is.
    if (box->isEditable() == custom)
        return;
    // While editable, currentText is what the user typed, and form() reads that as the custom
    // value.
    box->setEditable(custom);
    if (custom)
        box->setInsertPolicy(QComboBox::NoInsert);
}

void ImuParameterConfigWidget::on_comboBoxBaud_currentIndexChanged(int index) {
    followCustomEntry(m_baud, index);
}

void ImuParameterConfigWidget::on_comboBoxUpdate_currentIndexChanged(int index) {
    followCustomEntry(m_update, index);
}

void ImuParameterConfigWidget::on_combo_box_stream_status_currentIndexChanged(int index) {
    followCustomEntry(m_streamState, index);
}

// ---- read and write ----

bool ImuParameterConfigWidget::refuseUnconnected() {
    // A link counts as connected only once data has been seen on it. On refusal the user has
    // already been told, so callers just return.
    if (SerialPortManager::instance()->servedLink()->dataSeen)
        return false;
    UserPrompts::critical(this, tr("错误"), tr("未成功连接设备"));
    return true;
}

void ImuParameterConfigWidget::setStatus(const QString& text) {
    m_status->setText(text);
}

void ImuParameterConfigWidget::on_button_read_clicked() {
    // The click spacing is checked first, so a click refused for lack of connection still starts a
    // new 500 ms spacing.
    if (!ImuParameterForm::acceptReadClick(CommonFunctions::nowMs()) || refuseUnconnected())
        return;
    // Fields and combos are cleared to N/A before the request, so a field the answer leaves unset
    // does not keep an old value. Resetting a custom combo to index 0 also makes it non-editable
    // again.
    setStatus(tr("状态：N/A"));
    for (QLineEdit* edit : {m_gyroBiasValues[0], m_gyroBiasValues[1], m_gyroBiasValues[2], m_installAngles[0],
                            m_installAngles[1], m_installAngles[2], m_coordinate, m_canId})
        edit->clear();
    for (QComboBox* box : {m_streamState, m_baud, m_update, m_accelFilter, m_gyroFilter, m_gyroBias})
        box->setCurrentIndex(0);
    ParameterService().requestNamedRead();
}

// Each combo is passed as index, count and text, so the form rules can tell N/A, a fixed entry and
// Custom apart without the widgets.
ImuParameterForm::Form ImuParameterConfigWidget::form() const {
    const auto choice = [](const QComboBox* box) {
        return ImuParameterForm::Choice{box->currentIndex(), box->count(), box->currentText()};
    };
    ImuParameterForm::Form f;
    f.streamState = choice(m_streamState);
    f.baud = choice(m_baud);
    f.gyroBias = choice(m_gyroBias);
    f.updateRate = choice(m_update);
    f.accelFilter = choice(m_accelFilter);
    f.gyroFilter = choice(m_gyroFilter);
    for (int axis = 0; axis < 3; ++axis) {
        f.gyroBiasValues[axis] = m_gyroBiasValues[axis]->text();
        f.installAngles[axis] = m_installAngles[axis]->text();
    }
    f.canId = m_canId->text();
    // The code written comes from the chooser; the hidden coordinate field is only displayed.
    f.coordinateCode = m_coordParams->coordinateCode();
    return f;
}

void ImuParameterConfigWidget::on_button_write_clicked() {
    if (!ImuParameterForm::acceptWriteClick(CommonFunctions::nowMs()) || refuseUnconnected())
        return;
    setStatus(tr("状态：N/A"));
    const ImuParameterForm::Form current = form();
    // An empty refusal means the form passed every rule; otherwise it is the message of the first
    // rule that failed.
    const QString refusal = ImuParameterForm::refusal(current);
    if (!refusal.isEmpty()) {
        UserPrompts::warning(this, tr("警告"), refusal);
        return;
    }
    // The record is built only after the check, so a refused form sends nothing.
    ParameterService().requestNamedWrite(ImuParameterForm::record(current));
}

// The list is rebuilt only when it differs, so an unchanged combo keeps its items. The index is
// set either way.
void ImuParameterConfigWidget::replaceEntries(QComboBox* box, const ImuParameterForm::ComboShown& shown) {
    QStringList current;
    for (int i = 0; i < box->count(); ++i)
        current << box->itemText(i);
    if (current != shown.entries) {
        box->clear();
        box->addItems(shown.entries);
    }
    box->setCurrentIndex(shown.index);
}

// The current baud and rate lists are passed in, so a value that a previous read added as its own
// entry is found again instead of being added twice.
void ImuParameterConfigWidget::showParameters(const ImuParamData& record) {
    const auto entries = [](const QComboBox* box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    };
    const ImuParameterForm::Display shown =
        ImuParameterForm::display(record, entries(m_baud), entries(m_update));
    m_streamState->setCurrentIndex(shown.streamStateIndex);
    replaceEntries(m_baud, shown.baud);
    replaceEntries(m_update, shown.updateRate);
    m_accelFilter->setCurrentIndex(shown.accelFilterIndex);
    m_gyroFilter->setCurrentIndex(shown.gyroFilterIndex);
    m_gyroBias->setCurrentIndex(shown.gyroBiasIndex);
    for (int axis = 0; axis < 3; ++axis) {
        m_gyroBiasValues[axis]->setText(shown.gyroBiasValues[axis]);
        m_installAngles[axis]->setText(shown.installAngles[axis]);
    }
    m_coordinate->setText(shown.coordinate);
    m_canId->setText(shown.canId);
    // A code that does not decode to an X direction leaves the chooser as it was.
    m_coordParams->setCoordinateCode(shown.coordinateCode);
}

// var1 holds the record for ParamSet and the event kind for TableRead. var2 holds the status text
// or the table.
void ImuParameterConfigWidget::slot_display_parameter_config(int id, QVariant var1, QVariant var2) {
    if (id != PageMessage::ParamSet && id != PageMessage::TableRead)
        return;
    // Messages that arrive while the page is hidden are dropped, not queued.
    if (!isActive())
        return;
    if (id == PageMessage::ParamSet) {
        showParameters(var1.value<ImuParamData>());
        return;
    }
    switch (var1.toInt()) {
    case TableReadEvent::Progress:
    case TableReadEvent::CrcFailed:
    case TableReadEvent::CrcPassed:
        setStatus(tr("状态：") + var2.toString());
        break;
    case TableReadEvent::Table:
        // The table is written only if this page asked for it; writeExport checks that.
        writeExport(var2);
        break;
    default:
        break;
    }
}

// ---- export ----

void ImuParameterConfigWidget::on_btn_export_param_clicked() {
    if (refuseUnconnected())
        return;
    // An empty result means the dialog was cancelled.
    const QString dir = UserPrompts::current().existingDirectory(this, tr("选择保存路径"), QDir::homePath());
    if (dir.isEmpty())
        return;
    // The timestamp to the second gives each export its own file name.
    const QString path =
        dir + "/" + QDateTime::currentDateTime().toString("yyyy-MM-dd-hh-mm-ss") + tr("-参数表.csv");
    // A directory that takes no file is told now, before the module is asked for its table.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setStatus(tr("状态：文件导出失败,请检查保存路径"));
        return;
    }
    file.close();
    // The path is stored before the request, so that the arriving table finds it.
    m_exportPath = path;
    ParameterService().requestTableRead();
}

void ImuParameterConfigWidget::writeExport(const QVariant& table) {
    // No stored path means this page asked for no export, and the table is ignored.
    if (m_exportPath.isEmpty())
        return;
    // The path is cleared as it is taken, so a second table that arrives does not write to the
    // same file again.
    const QString path = std::exchange(m_exportPath, QString());
    setStatus(tr("状态：参数正在导出中....."));
    if (parameterfile::writeTableExport(path, table.value<ParamTableMap>()))
        setStatus(tr("状态：文件导出成功,导出路径") + path);
    else
        setStatus(tr("状态：文件导出失败,请检查保存路径"));
}

// ---- import ----

void ImuParameterConfigWidget::on_btn_open_config_path_clicked() {
    // The dialog opens in the stored folder.
    const QString path = UserPrompts::current().openFileName(
        this, tr("选择配置文件"), SettingManager::instance().paramTableConfigPath(),
        tr("文件(*.txt *.csv);;All files(*.*)"));
    if (!path.isEmpty())
        m_configPath->setText(path);
}

void ImuParameterConfigWidget::on_btn_import_config_clicked() {
    LOG_INFO() << "一键导入配置";
    if (refuseUnconnected())
        return;
    const QString path = m_configPath->text();
    if (path.isEmpty()) {
        UserPrompts::critical(this, tr("错误"), tr("配置文件路径不能为空！！！"));
        return;
    }
    // Only the folder of the file is kept, which the path field and the open dialog use the next
    // time.
    SettingManager::instance().setParamTableConfigPath(QFileInfo(path).absolutePath());
    // The notes are the lines of the file that will not be set, as the warnings below tell the
    // user.
    const parameterfile::NamedValuesFile file = parameterfile::readNamedValues(path);
    const QString notes = file.notes.join('\n');
    // Nothing to set is refused before anything is sent or stored.
    if (file.knownValues().isEmpty()) {
        UserPrompts::warning(this, tr("警告"),
                             notes.isEmpty() ? tr("配置文件格式不正确")
                                             : tr("配置文件格式不正确") + "\n" + notes);
        return;
    }
    // Skipped lines are reported, but the values that were recognised still go on to the dialog.
    if (!notes.isEmpty())
        UserPrompts::warning(this, tr("警告"), tr("配置文件中以下各行不会被设置：") + "\n" + notes);
    // The dialog gets the file's values and the skipped lines, and it is shown without blocking
    // the page.
    m_setPrompt->load(file.values(), file.notes);
    m_setPrompt->show();
}
