/*
 * Builds the production station page in code and keeps it in step with a StationForm, which holds
 * the tiles, the recipe, the run state and the records. Buttons and fields reach their
 * on_<objectName>_<signal> slots through connectSlotsByName, so each widget's object name is part
 * of the wiring. The form's signals drive rebuildTiles, showTile, showFigures and showRunning, and
 * a display timer asks the form to refresh while a run is going. The saved recipe, links and
 * operator are restored at construction and saved again when the tiles change, when the operator
 * field is edited or when a run starts.
 */
#include "stationwidget.h"

#include "stationtileview.h"

#include "core/settingmanager.h"
#include "link/canadapterprobe.h"
#include "link/serialportmanager.h"
#include "widgets/layoutscaler.h"
#include "widgets/userprompts.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Reference size for buildForm's initial resize and for the LayoutScaler, which rescales relative
// to it.
constexpr int kDesignedWidth = 989;
constexpr int kDesignedHeight = 646;
// Period of the display timer; tick only refreshes the form while a run is going.
constexpr int kDisplayMs = 200;

// Creates a widget owned by parent and names it; connectSlotsByName matches slots against these
// names, so renaming a widget silently disconnects its slot.
template <class W> W* make(QWidget* parent, const char* name) {
    auto* widget = new W(parent);
    widget->setObjectName(name);
    return widget;
}

// Keeps the text before the first '#', trimmed: "COM3 # USB Serial" gives "COM3"; a description
// without '#' is kept whole, trimmed.
QString portNameOf(const QString& description) {
    return description.section('#', 0, 0).trimmed();
}

} // namespace

StationWidget::StationWidget(QWidget* parent) : QWidget(parent), m_form(std::make_unique<StationForm>()) {
    buildForm();
    // Must follow buildForm: only children that already exist with their object names get
    // connected to the on_* slots.
    QMetaObject::connectSlotsByName(this);
    m_form->setCanPlugin(pcan::plugin());
    connect(m_form.get(), &StationForm::tilesChanged, this, &StationWidget::rebuildTiles);
    connect(m_form.get(), &StationForm::tileChanged, this, &StationWidget::showTile);
    connect(m_form.get(), &StationForm::recordsChanged, this, &StationWidget::showFigures);
    connect(m_form.get(), &StationForm::runningChanged, this, &StationWidget::showRunning);
    m_canProbe = new CanAdapterProbe(this);
    connect(m_canProbe, &CanAdapterProbe::finished, this, &StationWidget::fillLinks);
    // Serial ports are listed at once; the CAN channels when the probe has looked.
    m_links->installEventFilter(this);
    // An empty channel list shows the serial ports only; the CAN channels arrive through the
    // probe's finished signal.
    fillLinks({});
    connect(&m_display, &QTimer::timeout, this, &StationWidget::tick);
    m_display.start(kDisplayMs);

    QString why;
    const QString records = QDir(SettingManager::instance().configDir()).filePath("station.db");
    // The error label is shown only when openRecords left a reason in why, and hidden otherwise.
    if (!m_form->openRecords(records, &why))
        m_recordsError->setText(tr("无法打开测试记录：%1").arg(why));
    m_recordsError->setVisible(!why.isEmpty());

    // Created after buildForm, so every widget found below already exists; labels, buttons, line
    // edits, combo boxes and tables are registered as font-only before record() is called once.
    m_scaler = std::make_unique<LayoutScaler>(this, kDesignedWidth, kDesignedHeight);
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QTableWidget*>(w))
            m_scaler->registerFontOnlyWidget(w);
    }
    m_scaler->record();
    showRunning(false);
    // Runs before rememberSetup is connected to tilesChanged, so tiles re-added while restoring do
    // not write a partial link list back to the settings.
    restoreSetup();
    connect(m_form.get(), &StationForm::tilesChanged, this, &StationWidget::rememberSetup);
    connect(m_operator, &QLineEdit::editingFinished, this, &StationWidget::rememberSetup);
}

// The form is stopped while m_form still exists; the member unique_ptr is destroyed only after
// this body has run.
StationWidget::~StationWidget() {
    // Units still running when the window closes are stopped, and recorded as such.
    if (m_form->isRunning())
        m_form->stopAll();
}

// Lays the page out top to bottom: the recipe group, the control row, the records error line, then
// the tile area beside the shift group in a 3 to 1 width share.
void StationWidget::buildForm() {
    resize(kDesignedWidth, kDesignedHeight);
    auto* page = new QVBoxLayout(this);

    auto* recipe = make<QGroupBox>(this, "groupBox_recipe");
    recipe->setTitle(tr("配方"));
    auto* recipeRow = new QGridLayout(recipe);
    auto* open = make<QPushButton>(recipe, "btn_recipe_open");
    open->setText(tr("选择配方"));
    m_recipeName = make<QLabel>(recipe, "label_recipe_name");
    m_recipeName->setText(tr("未选择配方"));
    m_recipeFirmware = make<QLabel>(recipe, "label_recipe_firmware");
    m_recipeParameters = make<QLabel>(recipe, "label_recipe_parameters");
    m_recipeLimits = make<QLabel>(recipe, "label_recipe_limits");
    m_recipeLimits->setWordWrap(true);
    m_recipeError = make<QLabel>(recipe, "label_recipe_error");
    m_recipeError->setStyleSheet("color: #c00000;");
    m_recipeError->setWordWrap(true);
    recipeRow->addWidget(open, 0, 0);
    recipeRow->addWidget(m_recipeName, 0, 1);
    recipeRow->addWidget(m_recipeFirmware, 0, 2);
    recipeRow->addWidget(m_recipeParameters, 0, 3);
    recipeRow->addWidget(m_recipeLimits, 1, 0, 1, 4);
    recipeRow->addWidget(m_recipeError, 2, 0, 1, 4);
    // Columns 1 to 3 share the spare width equally; column 0 keeps the open button at its own
    // size.
    for (int column = 1; column <= 3; ++column)
        recipeRow->setColumnStretch(column, 1);
    page->addWidget(recipe);

    auto* controls = new QHBoxLayout;
    m_links = make<QComboBox>(this, "comboBox_station_link");
    m_links->setMinimumContentsLength(16);
    m_add = make<QPushButton>(this, "btn_tile_add");
    m_add->setText(tr("添加工位"));
    auto* scanLabel = make<QLabel>(this, "label_scan");
    scanLabel->setText(tr("扫码："));
    m_scan = make<QLineEdit>(this, "lineEdit_scan");
    m_scan->setPlaceholderText(tr("扫描模块条码"));
    auto* operatorLabel = make<QLabel>(this, "label_operator");
    operatorLabel->setText(tr("操作员："));
    m_operator = make<QLineEdit>(this, "lineEdit_operator");
    m_start = make<QPushButton>(this, "btn_station_start");
    m_start->setText(tr("开始"));
    m_stopAll = make<QPushButton>(this, "btn_station_stop_all");
    m_stopAll->setText(tr("全部停止"));
    m_reportFormat = make<QComboBox>(this, "comboBox_report_format");
    m_reportFormat->addItem("CSV", "csv");
    m_reportFormat->addItem("JUnit", "junit");
    m_reportFormat->addItem("HTML", "html");
    auto* exportReport = make<QPushButton>(this, "btn_export_report");
    exportReport->setText(tr("导出报告"));
    for (QWidget* w :
         {static_cast<QWidget*>(m_links), static_cast<QWidget*>(m_add), static_cast<QWidget*>(scanLabel),
          static_cast<QWidget*>(m_scan), static_cast<QWidget*>(operatorLabel),
          static_cast<QWidget*>(m_operator), static_cast<QWidget*>(m_start), static_cast<QWidget*>(m_stopAll),
          static_cast<QWidget*>(m_reportFormat), static_cast<QWidget*>(exportReport)})
        controls->addWidget(w, w == m_scan ? 2 : 0);
    // Only the scan field has a stretch factor (2), so it alone takes the spare width of the
    // control row.
    page->addLayout(controls);

    m_recordsError = make<QLabel>(this, "label_records_error");
    m_recordsError->setStyleSheet("color: #c00000;");
    page->addWidget(m_recordsError);

    auto* body = new QHBoxLayout;
    m_tileArea = make<QWidget>(this, "widget_tiles");
    m_tileGrid = new QGridLayout(m_tileArea);
    m_tileGrid->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_tileArea, 3);

    auto* shift = make<QGroupBox>(this, "groupBox_shift");
    shift->setTitle(tr("本班统计"));
    auto* shiftColumn = new QVBoxLayout(shift);
    auto* figures = new QGridLayout;
    m_tested = make<QLabel>(shift, "label_tested");
    m_passed = make<QLabel>(shift, "label_passed");
    m_failed = make<QLabel>(shift, "label_failed");
    m_yield = make<QLabel>(shift, "label_yield");
    figures->addWidget(m_tested, 0, 0);
    figures->addWidget(m_passed, 0, 1);
    figures->addWidget(m_failed, 1, 0);
    figures->addWidget(m_yield, 1, 1);
    shiftColumn->addLayout(figures);
    m_lastUnits = make<QTableWidget>(shift, "tableWidget_last_units");
    m_lastUnits->setColumnCount(4);
    m_lastUnits->setHorizontalHeaderLabels({tr("序列号"), tr("结果"), tr("原因"), tr("时间")});
    m_lastUnits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lastUnits->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lastUnits->verticalHeader()->hide();
    // The serial number takes what the other columns leave (cut in the middle, both ends
    // tell modules apart), so every column fits without scrolling.
    m_lastUnits->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_lastUnits->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_lastUnits->setTextElideMode(Qt::ElideMiddle);
    m_lastUnits->setWordWrap(false);
    m_lastUnits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lastUnits->setToolTip(tr("单击查看该模块的测试记录"));
    shiftColumn->addWidget(m_lastUnits, 1);
    // Keeps the last-units table wide enough for its four columns, since its horizontal scroll bar
    // is switched off.
    shift->setMinimumWidth(360);
    body->addWidget(shift, 1);
    page->addLayout(body, 1);
}

void StationWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Checked because the scaler is created only after buildForm has already resized the widget.
    if (m_scaler)
        m_scaler->rescale();
}

bool StationWidget::eventFilter(QObject* watched, QEvent* event) {
    // The link list is read again whenever it is opened, as the connection panels do.
    if (watched == m_links && event->type() == QEvent::MouseButtonPress) {
        // Refills with the channels from the last probe so the serial ports are current at once,
        // then starts a new probe whose finished signal refills the list again; the event is
        // passed on, so the popup still opens.
        fillLinks(m_canChannels);
        m_canProbe->start();
    }
    return QWidget::eventFilter(watched, event);
}

// Keeps the selection by its data key across the refill: items are keyed "serial:<port>" or
// "can:0x<hex>", so channel 0x51 is keyed "can:0x51". If the old key is gone, the combo falls back
// to its default after clear and add; an empty list leaves currentData empty.
void StationWidget::fillLinks(const QList<TPCANHandle>& channels) {
    m_canChannels = channels;
    const QString current = m_links->currentData().toString();
    m_links->clear();
    for (const QString& description : SerialPortManager::instance()->portDescriptions())
        m_links->addItem(tr("串口 %1").arg(description), QStringLiteral("serial:") + portNameOf(description));
    for (const TPCANHandle channel : channels)
        m_links->addItem(CanAdapterProbe::adapterNames({channel}).value(0),
                         QStringLiteral("can:0x%1").arg(channel, 0, 16));
    const int index = m_links->findData(current);
    if (index >= 0)
        m_links->setCurrentIndex(index);
}

// ---- Recipe ----

void StationWidget::on_btn_recipe_open_clicked() {
    // The dialog opens in the folder remembered from the last choice; that folder is updated only
    // when a file was chosen.
    const QString path = UserPrompts::current().openFileName(
        this, tr("选择配方"), SettingManager::instance().recipePath(), tr("配方 (*.json)"));
    if (path.isEmpty())
        return;
    SettingManager::instance().setRecipePath(QFileInfo(path).absolutePath());
    showRecipe(path);
}

void StationWidget::showRecipe(const QString& path) {
    // The path is saved as the station recipe even when loading fails, so the same file is tried
    // again on the next start.
    const bool ok = m_form->loadRecipe(path);
    SettingManager::instance().setStationRecipe(path);
    m_recipeName->setText(tr("配方：%1").arg(QFileInfo(path).fileName()));
    m_recipeError->setText(m_form->recipeErrors().join('\n'));
    m_recipeError->setVisible(!ok);
    if (!ok) {
        m_recipeFirmware->clear();
        m_recipeParameters->clear();
        m_recipeLimits->clear();
    } else {
        const StationRecipe& r = *m_form->recipe();
        // Indexed by int(r.flash), so the entries must stay in the order of the flash setting's
        // values; QT_TR_NOOP only marks the texts, and tr translates them where they are used.
        static const char* const kFlash[] = {QT_TR_NOOP("版本不同时烧写"), QT_TR_NOOP("总是烧写"),
                                             QT_TR_NOOP("不烧写")};
        QString firmware = r.firmwareImage.isEmpty()
                               ? tr("固件：不烧写")
                               : tr("固件版本：%1（%2，%3）")
                                     .arg(r.firmwareVersion)
                                     .arg(QFileInfo(r.firmwareImage).fileName(), tr(kFlash[int(r.flash)]));
        if (r.expectedVersion)
            firmware += tr("；检查版本 %1").arg(*r.expectedVersion);
        m_recipeFirmware->setText(firmware);
        m_recipeParameters->setText(r.goldenFile.isEmpty() ? tr("参数：不写入")
                                                           : tr("标准参数：%1（容差 %2）")
                                                                 .arg(QFileInfo(r.goldenFile).fileName())
                                                                 .arg(r.tolerance, 0, 'g', 6));
        QStringList limits;
        if (r.gyroCalibrationSeconds)
            limits << tr("陀螺标定 %1 秒").arg(*r.gyroCalibrationSeconds, 0, 'g', 6);
        limits << tr("自检 %1 秒").arg(r.selfTestSeconds, 0, 'g', 6);
        // Each limit is paired with a text holding %1, which StationForm::limitText fills; limits
        // that are not set are left out of the line.
        const std::pair<const StationLimit*, QString> named[] = {
            {&r.accNorm, tr("加速度模值 %1 g")},   {&r.gyroBias, tr("陀螺零偏 %1 °/s")},
            {&r.gyroNoise, tr("陀螺噪声 %1 °/s")}, {&r.accNoise, tr("加速度噪声 %1 g")},
            {&r.frameLoss, tr("丢帧 %1")},         {&r.temperature, tr("温度 %1 °C")}};
        for (const auto& [limit, text] : named) {
            if (limit->isSet())
                limits << text.arg(StationForm::limitText(*limit));
        }
        if (!r.expectedBoardCode.isEmpty())
            limits << tr("板卡代码 %1").arg(r.expectedBoardCode);
        if (r.labelsRequired)
            limits << tr("须扫码");
        m_recipeLimits->setText(limits.join(QStringLiteral("；")));
    }
    // Loading a recipe can change whether a run may start, so the button states are recomputed.
    showRunning(m_form->isRunning());
}

// ---- Tiles ----

void StationWidget::on_btn_tile_add_clicked() {
    const QString link = m_links->currentData().toString();
    if (link.isEmpty()) {
        UserPrompts::information(this, tr("提示"), tr("请选择串口或CAN通道"));
        return;
    }
    // addTile refuses a link that is already in a tile; the refusal is reported but the page state
    // is still refreshed.
    if (!m_form->addTile(link))
        UserPrompts::information(this, tr("提示"), tr("该连接已在工位中"));
    showRunning(m_form->isRunning());
}

void StationWidget::rebuildTiles() {
    qDeleteAll(m_tileViews);
    m_tileViews.clear();
    const int count = m_form->tiles().size();
    // Chooses a near-square grid: columns is ceil(sqrt(count)) and at least 1, rows is ceil(count
    // / columns). Five tiles give 3 columns and 2 rows, with tile 4 at row 1, column 1; zero tiles
    // give 1 column and 0 rows.
    const int columns = std::max(1, int(std::ceil(std::sqrt(double(count)))));
    const int rows = (count + columns - 1) / columns;
    // Every tile gets the same share of the area, whatever its texts: a long failure wraps
    // inside its tile rather than widening its column and shrinking the others' texts.
    for (int column = 0; column < std::max(columns, m_tileGrid->columnCount()); ++column)
        m_tileGrid->setColumnStretch(column, column < columns ? 1 : 0);
    for (int row = 0; row < std::max(rows, m_tileGrid->rowCount()); ++row)
        m_tileGrid->setRowStretch(row, row < rows ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        auto* view = new StationTileView(m_tileArea);
        // The grid divides by the stretches alone: a tile's texts never ask for more room.
        view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        m_tileGrid->addWidget(view, i / columns, i % columns);
        // The index is captured by value; it matches the tile only while the views are rebuilt
        // each time the tile list changes.
        connect(view, &StationTileView::stopClicked, this, [this, i] { m_form->stop(i); });
        connect(view, &StationTileView::removeClicked, this, [this, i] { m_form->removeTile(i); });
        m_tileViews.append(view);
        showTile(i);
    }
    showRunning(m_form->isRunning());
}

void StationWidget::showTile(int tile) {
    // Bounds check, because tileChanged can name a tile the views do not cover yet, or no longer
    // cover.
    if (tile >= 0 && tile < m_tileViews.size())
        m_tileViews[tile]->display(m_form->tiles()[tile], m_form->isRunning());
}

void StationWidget::on_lineEdit_scan_returnPressed() {
    const QString text = m_scan->text();
    // The field is cleared before anything else, so the next scan starts empty even when this one
    // is refused; the untrimmed text goes to the form.
    m_scan->clear();
    if (text.trimmed().isEmpty())
        return;
    // A negative result means no tile took the barcode; the message depends on whether a run is
    // going.
    if (m_form->scan(text) < 0)
        UserPrompts::information(
            this, tr("提示"), m_form->isRunning() ? tr("测试进行中，条码未分配") : tr("没有等待条码的工位"));
}

// ---- Run ----

void StationWidget::on_btn_station_start_clicked() {
    // When the recipe requires labels, start is refused while any tile still lacks a scanned
    // barcode; the refused tiles are named in the message.
    const QStringList unlabelled = m_form->tilesWithoutLabel();
    if (!unlabelled.isEmpty()) {
        UserPrompts::information(
            this, tr("提示"),
            tr("配方要求每个模块扫码，以下工位尚无条码：%1").arg(unlabelled.join(QStringLiteral("、"))));
        return;
    }
    // The setup is saved before starting, so the operator name is kept even if start fails.
    rememberSetup();
    if (!m_form->start(m_operator->text().trimmed()))
        UserPrompts::warning(this, tr("警告"), tr("无法开始测试"));
}

void StationWidget::on_btn_station_stop_all_clicked() {
    m_form->stopAll();
}

void StationWidget::showRunning(bool running) {
    // The start button follows canStart rather than the running flag; adding tiles and changing
    // the link are locked while a run is going.
    m_start->setEnabled(m_form->canStart());
    m_stopAll->setEnabled(running);
    m_add->setEnabled(!running);
    m_links->setEnabled(!running);
    for (int i = 0; i < m_tileViews.size(); ++i)
        showTile(i);
    // When a run ends, the shift figures are read again from the records.
    if (!running)
        showFigures();
}

void StationWidget::tick() {
    if (m_form->isRunning())
        m_form->refresh();
}

// ---- Figures and records ----

void StationWidget::showFigures() {
    // Without a records path the labels and table are left as they were.
    if (m_form->recordsPath().isEmpty())
        return;
    const StationStatistics s = m_form->figures();
    // Units stopped by the operator were not tested: they are counted apart.
    const int tested = s.runs() - s.stopped();
    m_tested->setText(s.stopped() == 0 ? tr("已测：%1").arg(tested)
                                       : tr("已测：%1（停止 %2）").arg(tested).arg(s.stopped()));
    m_passed->setText(tr("合格：%1").arg(s.passed()));
    // Interrupted units are counted with the failed ones.
    m_failed->setText(tr("不合格：%1").arg(s.failed() + s.interrupted()));
    // The yield is optional: 0.875 shows as "87.5%", and a missing yield shows as a dash.
    m_yield->setText(tr("直通率：%1")
                         .arg(s.firstPassYield()
                                  ? QStringLiteral("%1%").arg(*s.firstPassYield() * 100, 0, 'f', 1)
                                  : QStringLiteral("—")));
    const QVector<StationRun> runs = m_form->lastUnits();
    m_lastUnits->setRowCount(runs.size());
    // Kept row for row with the table, so a clicked row maps back to its run id.
    m_lastUnitIds.clear();
    for (int row = 0; row < runs.size(); ++row) {
        const StationRun& r = runs[row];
        // PASS and FAIL read the same in every language; a stopped run is said in words.
        const QString status = r.status == QLatin1String("stopped") ? tr("已停止") : r.status;
        // Falls back to the link text when the unit had no serial number.
        const QStringList cells{r.serialNumber.isEmpty() ? StationForm::linkText(r.link) : r.serialNumber,
                                status, r.reason.isEmpty() ? QString() : StationForm::reasonText(r.reason),
                                r.ended.toLocalTime().toString("HH:mm:ss")};
        for (int column = 0; column < cells.size(); ++column)
            m_lastUnits->setItem(row, column, new QTableWidgetItem(cells[column]));
        // Every status other than PASS is drawn red, including stopped runs.
        m_lastUnits->item(row, 1)->setForeground(r.status == QLatin1String("PASS") ? QColor("#1e9e3a")
                                                                                   : QColor("#d02020"));
        m_lastUnitIds << r.id;
    }
}

// Opens a non-modal dialog per click, deleted when it is closed; the column argument is ignored.
void StationWidget::on_tableWidget_last_units_cellClicked(int row, int) {
    if (row < 0 || row >= m_lastUnitIds.size())
        return;
    const QString runId = m_lastUnitIds[row];
    // The raw lines are kept for the export, while the table shows them parsed by transcriptRows.
    const QStringList lines = m_form->transcript(runId);
    auto* dialog = new QDialog(this);
    dialog->setObjectName("StationTranscriptDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("测试记录 %1").arg(m_lastUnits->item(row, 0)->text()));
    auto* table = make<QTableWidget>(dialog, "tableWidget_transcript");
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({tr("时间"), tr("步骤"), tr("结果"), tr("说明")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    const QVector<StationTranscriptRow> rows = StationForm::transcriptRows(lines);
    table->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const StationTranscriptRow& shown = rows[r];
        const QStringList cells{shown.time, shown.step, shown.result, shown.detail};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (shown.failed)
                item->setForeground(QColor("#d02020"));
            table->setItem(r, column, item);
        }
        // The full detail goes into a tooltip because the last column may cut long text.
        table->item(r, 3)->setToolTip(shown.detail);
    }
    // The records keep every line as it was written; the export hands them over whole.
    auto* exportRaw = make<QPushButton>(dialog, "btn_transcript_export");
    exportRaw->setText(tr("导出原始记录"));
    // lines and runId are captured by value because the dialog and its button outlive this call.
    connect(exportRaw, &QPushButton::clicked, dialog, [this, dialog, lines, runId] {
        const QString folder = SettingManager::instance().exportPath();
        // The default name is built from the run id, placed in the last export folder when there
        // is one.
        const QString name = QStringLiteral("transcript-%1.jsonl").arg(runId);
        const QString path = UserPrompts::current().saveFileName(
            dialog, tr("导出原始记录"), folder.isEmpty() ? name : QDir(folder).filePath(name),
            QStringLiteral("(*.jsonl)"));
        if (path.isEmpty())
            return;
        SettingManager::instance().setExportPath(QFileInfo(path).absolutePath());
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any existing file intact; each line ends with a newline, including the
        // last.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(lines.join('\n').toUtf8() + '\n') < 0 ||
            !file.commit()) {
            UserPrompts::warning(dialog, tr("警告"), tr("无法写入%1：%2").arg(path, file.errorString()));
            return;
        }
        UserPrompts::information(dialog, tr("提示"), tr("已导出：%1").arg(path));
    });
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(table);
    layout->addWidget(exportRaw, 0, Qt::AlignRight);
    dialog->resize(900, 600);
    dialog->show();
}

void StationWidget::on_btn_export_report_clicked() {
    const QString format = m_reportFormat->currentData().toString();
    // Only JUnit changes the suffix: "junit" gives "station-report.xml", while "csv" gives
    // "station-report.csv".
    const QString suffix = format == QLatin1String("junit") ? QStringLiteral("xml") : format;
    const QString name = QStringLiteral("station-report.%1").arg(suffix);
    const QString folder = SettingManager::instance().exportPath();
    const QString path = UserPrompts::current().saveFileName(
        this, tr("导出报告"), folder.isEmpty() ? name : QDir(folder).filePath(name),
        QStringLiteral("(*.%1)").arg(suffix));
    if (path.isEmpty())
        return;
    SettingManager::instance().setExportPath(QFileInfo(path).absolutePath());
    QString why;
    // The form writes the report; on failure why holds the text shown to the user.
    if (!m_form->exportReport(path, format, &why)) {
        UserPrompts::warning(this, tr("警告"), why);
        return;
    }
    UserPrompts::information(this, tr("提示"), tr("报告已导出：%1").arg(path));
}

// ---- Setup ----

void StationWidget::restoreSetup() {
    const SettingManager& settings = SettingManager::instance();
    // The recipe is shown only when a path was saved, through the same path as choosing it by
    // hand.
    if (!settings.stationRecipe().isEmpty())
        showRecipe(settings.stationRecipe());
    // A link that is gone (an adapter unplugged) comes back as a tile all the same: the unit
    // then fails with LINK_OPEN and says so.
    for (const QString& link : settings.stationLinks())
        m_form->addTile(link);
    // Restored last, after the tiles; the operator field's editingFinished is what saves it.
    m_operator->setText(settings.stationOperator());
}

void StationWidget::rememberSetup() {
    // Links are saved in tile order, so restoreSetup re-adds the tiles in the same order.
    QStringList links;
    for (const StationTile& tile : m_form->tiles())
        links << tile.link;
    SettingManager::instance().setStationLinks(links);
    SettingManager::instance().setStationOperator(m_operator->text().trimmed());
}
