/*
 * Shows the module's whole parameter table with name, value and comment columns, and runs reads,
 * writes, restores, exports and golden-file comparisons on it. Ordinary read, write and restore go
 * through m_request, which decides whether a request may start and turns the page messages into a
 * complete table. Comparing with a golden file and writing its ticked rows both run GoldenApply to
 * completion inside one call. While that runs, m_goldenRunning makes the message slot only show
 * progress text. m_moduleTable keeps the last table received from the module; saving a standard
 * file exports it. A fourth column for the file's values appears with the first comparison and
 * stays after that.
 */
#include "allparameterwidget.h"

#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/parameterfile.h"
#include "core/parameternames.h"
#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/goldenapply.h"
#include "link/parameterbackup.h"
#include "link/parameterservice.h"
#include "link/recvdatahandlemanager.h"
#include "widgets/layoutscaler.h"
#include "widgets/userprompts.h"

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// The layout is drawn at this size. The scaler records the geometry at it and rescales from it on
// every resize.
constexpr int kDesignedWidth = 989;
constexpr int kDesignedHeight = 646;
constexpr int kNameColumn = 0;
constexpr int kValueColumn = 1;
constexpr int kCommentColumn = 2;
// Shown only while a golden file is compared.
constexpr int kFileColumn = 3;
// Background for the cells of a row whose module value differs from the file's value.
const QColor kDifferingRow(255, 222, 222);

} // namespace

AllParameterWidget::AllParameterWidget(QWidget* parent) : QWidget(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(ParamTableRequest::kTimeoutMs);
    // When a request gets no answer in time, m_request is told and the status label is refreshed.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_request.timeOut();
        showStatus();
    });
    buildForm();
    fillNamesAndComments();
    // Must follow buildForm: each button's object name yields its on_<name>_clicked slot, and the
    // buttons are reached only this way.
    QMetaObject::connectSlotsByName(this);
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            &AllParameterWidget::slot_display_param_table_value);
    // Created after buildForm, so width() and height() are the designed size.
    m_scaler = std::make_unique<LayoutScaler>(this, width(), height());
    m_scaler->setKindMask(LayoutScaler::AllKinds);
    m_scaler->registerWidget(m_table);
    m_scaler->record();
}

AllParameterWidget::~AllParameterWidget() = default;

void AllParameterWidget::buildForm() {
    resize(kDesignedWidth, kDesignedHeight);

    auto* title = new QLabel(tr("用户参数表"), this);
    title->setObjectName("label_20");
    title->setGeometry(30, 15, 200, 30);
    QFont titleFont = title->font();
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    title->setFont(titleFont);

    // Only three columns at first; showDiff adds the file column.
    m_table = new QTableWidget(parameternames::kTableSize, 3, this);
    m_table->setObjectName("tableWidget");
    m_table->setGeometry(30, 50, 760, 570);
    m_table->setHorizontalHeaderLabels({tr("参数名        "), tr("参数     "), tr("注释      ")});
    // Rows carry the entries' indices, as the export files and the messages name them.
    QStringList indices;
    for (int row = 0; row < parameternames::kTableSize; ++row)
        indices << QString::number(row);
    m_table->setVerticalHeaderLabels(indices);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(kNameColumn, 200);
    m_table->setColumnWidth(kValueColumn, 200);

    const struct {
        const char* objectName;
        const char* text;
        int y;
    } buttons[] = {
        {"get_normal_param", QT_TR_NOOP("刷新参数"), 60},
        {"set_normal_param", QT_TR_NOOP("设置参数"), 110},
        {"set_normal_param_default", QT_TR_NOOP("恢复默认"), 160},
        {"btn_export_csv", QT_TR_NOOP("导出CSV"), 210},
        {"btn_compare_file", QT_TR_NOOP("对比文件"), 260},
        {"btn_write_ticked", QT_TR_NOOP("写入勾选项"), 310},
        {"btn_save_standard", QT_TR_NOOP("保存为标准文件"), 360},
    };
    for (const auto& spec : buttons) {
        // QT_TR_NOOP only marks the texts for translation; tr translates them here when the button
        // is made.
        auto* button = new QPushButton(tr(spec.text), this);
        button->setObjectName(spec.objectName);
        button->setGeometry(820, spec.y, 140, 36);
    }

    // The comparison's count stands right above the status, which may run over several lines.
    m_diffCount = new QLabel(this);
    m_diffCount->setObjectName("label_diff_count");
    m_diffCount->setGeometry(820, 410, 160, 26);
    m_diffCount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_status = new QLabel(m_request.status(), this);
    m_status->setObjectName("label_inner_param_transfer_status_2");
    m_status->setGeometry(820, 440, 160, 180);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void AllParameterWidget::fillNamesAndComments() {
    for (int row = 0; row < parameternames::kTableSize; ++row) {
        const parameternames::TableRowText text = parameternames::tableRowText(row);
        // Names and comments describe the module's table; only the values are the user's to edit.
        for (const auto& [column, cell] :
             {std::pair{kNameColumn, text.name},
              {kCommentColumn,
               QCoreApplication::translate("parameternames", text.comment.toUtf8().constData())}}) {
            auto* item = new QTableWidgetItem(cell);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_table->setItem(row, column, item);
        }
        // Every value cell gets an item, so item(row, kValueColumn) is never null in
        // setValueTexts, valueTexts or the export.
        m_table->setItem(row, kValueColumn, new QTableWidgetItem());
    }
}

void AllParameterWidget::resizeEvent(QResizeEvent* event) {
    m_scaler->rescale();
    QWidget::resizeEvent(event);
}

// Shows the message for a refusal and returns true. Callers chain these checks with ||, so only
// the first refusal is shown.
bool AllParameterWidget::refused(ParamTableRequest::Refusal refusal) {
    switch (refusal) {
    case ParamTableRequest::Refusal::None:
        return false;
    case ParamTableRequest::Refusal::NotConnected:
        UserPrompts::critical(this, tr("错误"), tr("未成功连接设备"));
        break;
    case ParamTableRequest::Refusal::Busy:
        UserPrompts::warning(this, tr("警告"), tr("当前请求未完成，不能进行其他操作"));
        break;
    case ParamTableRequest::Refusal::TableNotLoaded:
        UserPrompts::warning(this, tr("警告"), tr("请先刷新参数"));
        break;
    }
    return true;
}

bool AllParameterWidget::refusedInvalidCells() {
    const QStringList texts = valueTexts();
    QStringList named;
    // Each invalid row is named as "index name: “text”". If any row is listed, nothing at all is
    // written.
    for (int row : ParamTableRequest::invalidRows(texts))
        named << QStringLiteral("%1 %2：“%3”")
                     .arg(row)
                     .arg(parameternames::tableRowText(row).name, texts.value(row));
    if (named.isEmpty())
        return false;
    UserPrompts::warning(this, tr("警告"),
                         tr("以下参数值不是数字，未写入任何参数：") + "\n" + named.join('\n'));
    return true;
}

void AllParameterWidget::showStatus() {
    m_status->setText(m_request.status());
}

// Writes only as many rows as texts holds, which must not exceed the table's row count.
void AllParameterWidget::setValueTexts(const QStringList& texts) {
    for (int row = 0; row < texts.size(); ++row)
        m_table->item(row, kValueColumn)->setText(texts[row]);
}

QStringList AllParameterWidget::valueTexts() const {
    QStringList texts;
    for (int row = 0; row < parameternames::kTableSize; ++row)
        texts << m_table->item(row, kValueColumn)->text();
    return texts;
}

void AllParameterWidget::on_get_normal_param_clicked() {
    if (refused(ParamTableRequest::checkCanRequest()))
        return;
    m_request.beginRead();
    // Old values are replaced by N/A until the fresh table arrives, so a half-finished read shows
    // no stale numbers.
    for (int row = 0; row < parameternames::kTableSize; ++row)
        m_table->item(row, kValueColumn)->setText(QStringLiteral("N/A"));
    ParameterService().requestTableRead();
}

void AllParameterWidget::on_set_normal_param_clicked() {
    // An unloaded table is refused by beginWrite with its own message.
    if (refused(ParamTableRequest::checkCanRequest()) || (m_request.tableLoaded() && refusedInvalidCells()) ||
        refused(m_request.beginWrite()))
        return;
    showStatus();
    ParameterService().requestTableWrite(ParamTableRequest::tableToWrite(valueTexts()));
}

void AllParameterWidget::on_set_normal_param_default_clicked() {
    if (refused(ParamTableRequest::checkCanRequest()))
        return;
    // Restore is begun before the question and ended after it, whatever the answer. Any answer
    // other than No sends the defaults.
    m_request.beginRestore();
    const QMessageBox::StandardButton answer =
        UserPrompts::current().showMessage(this, QMessageBox::Warning, tr("警告"), tr("确定恢复默认参数吗？"),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::No) {
        LOG_INFO() << "确定恢复默认参数";
        ParameterService().requestDefaults();
        m_request.restoreSent();
        showStatus();
    }
    m_request.endRestore();
}

void AllParameterWidget::slot_display_param_table_value(int id, QVariant var1, QVariant var2) {
    if (id != PageMessage::TableRead && id != PageMessage::TableWrite)
        return;
    if (!isActive())
        return;
    // A golden action waits for these events itself; the page only shows their progress.
    if (m_goldenRunning) {
        if (var2.type() == QVariant::String)
            m_status->setText(var2.toString());
        return;
    }
    // A table comes back only when an event completes one. Any other event only changes the status
    // shown below.
    const std::optional<QMap<quint32, float>> table = m_request.takeEvent(id, var1.toInt(), var2);
    if (table) {
        m_moduleTable = *table;
        setValueTexts(ParamTableRequest::valueTexts(*table));
        // A file being compared is compared with the fresh table.
        if (m_golden) {
            const ParameterDiff diff(*table, *m_golden);
            showDiff(diff, diff.differing());
        }
    }
    showStatus();
}

void AllParameterWidget::on_btn_export_csv_clicked() {
    const QString directory = UserPrompts::current().existingDirectory(
        this, tr("选择保存路径"), SettingManager::instance().exportPath());
    // A cancelled chooser exports nothing.
    if (directory.isEmpty())
        return;
    SettingManager::instance().setExportPath(directory);
    // The file is named after the current time down to the second, so repeated exports do not
    // overwrite each other.
    const QString name = QDateTime::currentDateTime().toString("yyyy-MM-dd-hh-mm-ss") + tr("-参数表.csv");
    QList<QStringList> rows;
    for (int row = 0; row < parameternames::kTableSize; ++row) {
        QStringList cells;
        // Only the name, value and comment texts are exported; the file column is never written.
        for (int column : {kNameColumn, kValueColumn, kCommentColumn})
            cells << m_table->item(row, column)->text();
        rows << cells;
    }
    QFile file(directory + "/" + name);
    bool written = CommonFunctions::writeCsvRows(file, rows);
    file.close();
    // Closing flushes the file, so checking the error after close also catches a failed flush.
    written = written && file.error() == QFileDevice::NoError;
    if (written)
        UserPrompts::information(this, tr("提示"), tr("文件导出成功"));
    else
        UserPrompts::critical(this, tr("提示"), tr("文件导出失败,请检查保存路径"));
}

bool AllParameterWidget::goldenRefused() {
    return refused(ParamTableRequest::checkCanRequest());
}

void AllParameterWidget::setGoldenStatus(const QString& text) {
    m_status->setText(text);
}

void AllParameterWidget::showDiff(const ParameterDiff& diff, const QList<quint32>& ticked) {
    // On the first comparison the file column is added, stretching moves off the comment column,
    // and all four widths are set anew.
    if (m_table->columnCount() <= kFileColumn) {
        m_table->setColumnCount(kFileColumn + 1);
        m_table->setHorizontalHeaderItem(kFileColumn, new QTableWidgetItem(tr("文件值")));
        // The comment column stretches no more; the file's values stay in view.
        m_table->horizontalHeader()->setStretchLastSection(false);
        m_table->setColumnWidth(kCommentColumn, 160);
        m_table->setColumnWidth(kFileColumn, 150);
        m_table->setColumnWidth(kNameColumn, 170);
        m_table->setColumnWidth(kValueColumn, 130);
    }
    for (const ParameterDiff::Row& row : diff.rows()) {
        auto* item = new QTableWidgetItem();
        // Enabled only: file cells can be neither edited nor selected.
        item->setFlags(Qt::ItemIsEnabled);
        const bool differs = row.state == ParameterDiff::State::Differs;
        if (row.state == ParameterDiff::State::NotInFile) {
            item->setText(tr("文件中无"));
            item->setForeground(Qt::gray);
        } else if (row.state == ParameterDiff::State::FirmwareOwn) {
            // Nine significant digits are enough to show any float exactly.
            item->setText(tr("%1（另一固件所存，不写入）").arg(double(row.fileValue), 0, 'g', 9));
            item->setForeground(Qt::gray);
        } else {
            item->setText(m_golden->entry(row.index).text);
        }
        if (differs) {
            // Only differing rows can be ticked. The list passed in decides which of them start
            // ticked.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(ticked.contains(row.index) ? Qt::Checked : Qt::Unchecked);
        }
        m_table->setItem(int(row.index), kFileColumn, item);
        for (int column : {kNameColumn, kValueColumn, kCommentColumn, kFileColumn}) {
            QTableWidgetItem* cell = m_table->item(int(row.index), column);
            // Cells without an item are skipped. A row that no longer differs gets its default
            // background back.
            if (cell)
                cell->setBackground(differs ? QBrush(kDifferingRow) : QBrush());
        }
    }
    const int count = diff.differing().size();
    m_diffCount->setText(count == 0 ? tr("与文件一致") : tr("%1 项不同").arg(count));
}

QList<quint32> AllParameterWidget::tickedRows() const {
    QList<quint32> rows;
    // Only rows the comparison covers are scanned. Before the file column exists, the list is
    // empty.
    for (int row = 0; row < ParameterDiff::kCompared; ++row) {
        const QTableWidgetItem* item =
            m_table->columnCount() > kFileColumn ? m_table->item(row, kFileColumn) : nullptr;
        if (item && (item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked)
            rows << quint32(row);
    }
    return rows;
}

bool AllParameterWidget::compareWithGolden(const std::function<QList<quint32>(const ParameterDiff&)>& tick) {
    GoldenApply::Result result;
    {
        // The request marker and m_goldenRunning last exactly as long as the synchronous
        // GoldenApply run. Afterwards the message slot handles messages normally again.
        const ParameterService::RunningRequest running;
        m_goldenRunning = true;
        ParameterService service;
        result = GoldenApply(service).diff(*m_golden);
        m_goldenRunning = false;
    }
    // On failure only the error is shown; the table, m_moduleTable and the earlier comparison stay
    // as they were.
    if (!result.ok) {
        setGoldenStatus(result.error);
        return false;
    }
    m_moduleTable = result.moduleTable;
    setValueTexts(ParamTableRequest::valueTexts(result.moduleTable));
    // The caller's tick decides which differing rows start ticked.
    showDiff(result.before, tick(result.before));
    setGoldenStatus(tr("状态：对比完成"));
    return true;
}

void AllParameterWidget::on_btn_compare_file_clicked() {
    if (goldenRefused())
        return;
    const QString path = UserPrompts::current().openFileName(
        this, tr("选择标准参数文件"), SettingManager::instance().paramTableConfigPath(),
        tr("参数文件(*.csv *.txt);;All files(*.*)"));
    if (path.isEmpty())
        return;
    SettingManager::instance().setParamTableConfigPath(QFileInfo(path).absolutePath());
    QString error;
    std::optional<GoldenTable> golden = GoldenTable::read(path, &error);
    if (!golden) {
        UserPrompts::warning(this, tr("警告"), tr("文件格式不正确: %1").arg(error));
        return;
    }
    if (!golden->notes().isEmpty())
        UserPrompts::warning(this, tr("警告"), tr("以下各行未使用:\n%1").arg(golden->notes().join('\n')));
    m_golden = std::move(golden);
    // A comparison the user chose ticks every differing row.
    compareWithGolden([](const ParameterDiff& diff) { return diff.differing(); });
}

void AllParameterWidget::compareWithBackup(const QString& path) {
    QString error;
    std::optional<GoldenTable> golden = GoldenTable::read(path, &error);
    if (!golden) {
        UserPrompts::warning(this, tr("警告"), tr("文件格式不正确: %1").arg(error));
        return;
    }
    m_golden = std::move(golden);
    VersionPayload version;
    // After an upgrade, the module must answer with its version within the restart timeout before
    // anything is read. Then only the rows ParameterBackup::restorable picks are ticked.
    if (!ParameterService().resumeAfterUpgrade(&version, ParameterBackup::kRestartTimeoutMs)) {
        setGoldenStatus(tr("升级后模块未应答版本信息"));
        return;
    }
    compareWithGolden(&ParameterBackup::restorable);
}

void AllParameterWidget::on_btn_write_ticked_clicked() {
    if (goldenRefused())
        return;
    if (!m_golden) {
        UserPrompts::warning(this, tr("警告"), tr("请先对比文件"));
        return;
    }
    const QList<quint32> ticked = tickedRows();
    if (ticked.isEmpty()) {
        UserPrompts::information(this, tr("提示"), tr("没有勾选项"));
        return;
    }
    GoldenApply::Result result;
    {
        const ParameterService::RunningRequest running;
        m_goldenRunning = true;
        setGoldenStatus(tr("正在设置参数....,若无响应,则重启设备"));
        ParameterService service;
        // Writes only the ticked rows, then reads the table back. The result holds the diff after
        // the write, the rows written and the written rows whose value did not take.
        result = GoldenApply(service).apply(*m_golden, ticked);
        m_goldenRunning = false;
    }
    // A write that ended in error leaves the table and the shown comparison unchanged.
    if (!result.error.isEmpty()) {
        setGoldenStatus(result.error);
        return;
    }
    m_moduleTable = result.moduleTable;
    setValueTexts(ParamTableRequest::valueTexts(result.moduleTable));
    // Rows still differing stay marked; the ones just written that did not take stay ticked.
    showDiff(result.after, result.notTaken);
    if (result.notTaken.isEmpty()) {
        setGoldenStatus(tr("勾选的%1项已写入，读回一致").arg(result.written.size()));
        return;
    }
    QStringList names;
    for (quint32 index : result.notTaken)
        names << QStringLiteral("%1 %2").arg(index).arg(parameternames::tableRowText(int(index)).name);
    setGoldenStatus(tr("未生效：%1").arg(names.join(", ")));
}

void AllParameterWidget::on_btn_save_standard_clicked() {
    // Needs a complete table, which a successful read or golden action leaves in m_moduleTable.
    if (m_moduleTable.size() < parameternames::kTableSize) {
        UserPrompts::warning(this, tr("警告"), tr("请先刷新参数"));
        return;
    }
    const QString name = QDateTime::currentDateTime().toString("yyyy-MM-dd-hh-mm-ss") + tr("-标准参数.csv");
    // A standard file is a golden file: it goes where those were last taken from.
    const QString folder = SettingManager::instance().paramTableConfigPath();
    const QString path = UserPrompts::current().saveFileName(
        this, tr("保存为标准文件"), folder.isEmpty() ? name : QDir(folder).filePath(name),
        tr("参数表(*.csv)"));
    if (path.isEmpty())
        return;
    SettingManager::instance().setParamTableConfigPath(QFileInfo(path).absolutePath());
    // The export is written from m_moduleTable at full precision, not from the cell texts the CSV
    // export uses.
    if (parameterfile::writeFullPrecisionExport(path, m_moduleTable))
        UserPrompts::information(this, tr("提示"), tr("文件导出成功"));
    else
        UserPrompts::critical(this, tr("提示"), tr("文件导出失败,请检查保存路径"));
}
