/*
 * Shows one unit of the AHRS array stream as number labels and three scrolling plots, with
 * recording and rate settings in a left column. Array records arrive as page messages.
 * LivePageHelper takes its own messages first, Imu33Stream takes the rest and reports whether
 * curves or numbers are due, and refreshCurves and refreshNumbers draw from the stream.
 * LivePageTimers drives autoRange and holds a plot's scale after the user wheels or clicks on it.
 * Only the plots are scaled by LayoutScaler; the left column is placed by layouts.
 */
#include "imu33datawidget.h"

#include "core/log.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "widgets/layoutscaler.h"
#include "widgets/liveplotform.h"
#include "widgets/lockerbutton.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace {
constexpr int kDesignedWidth = 989;
constexpr int kDesignedHeight = 646;
// The width of the time window every plot scrolls to, in seconds.
constexpr double kVisibleSeconds = 5.0;

const char* const kRecordingImage = ":/images/resources/images/button/dataRecording.png";
const char* const kIdleImage = ":/images/resources/images/button/dataRecord.png";

// One entry per plot, indexed by the Imu33Stream::Plot value p in buildPlots. The order must stay
// accel, gyro, temperature to match the enum used for the stream selections and the mouse
// connections.
const LivePlotForm::PlotLayout kPlots[] = {
    {"nine_imu_plot1",
     "comboBox_module_27",
     "accel",
     -2,
     2,
     {"All", "ax", "ay", "az", "norm"},
     {"x", "y", "z", "norm"},
     {Qt::red, Qt::blue, Qt::green, Qt::cyan}},
    {"nine_imu_plot2",
     "comboBox_module_26",
     "gyro",
     -2,
     2,
     {"All", "gx", "gy", "gz"},
     {"x", "y", "z"},
     {Qt::red, Qt::blue, Qt::green}},
    {"nine_imu_plot3", "comboBox_module_28", "attitude", -100, 100, {"temp"}, {"temp"}, {Qt::cyan}},
};

QString fixed(float value, int decimals) {
    return QString::number(value, 'f', decimals);
}
} // namespace

Imu33DataWidget::Imu33DataWidget(QWidget* parent, const Clock& clock) : QWidget(parent), m_stream(clock) {
    LivePageHelper::Recording recording;
    recording.workerMessage = WorkerMessage::Imu33Recording;
    recording.slot = RecordingFiles::Imu33;
    m_helper = new LivePageHelper(this, Imu33Stream::PlotCount, recording, clock);
    buildForm();

    connect(&m_helper->timers(), &LivePageTimers::autoRangeDue, this, &Imu33DataWidget::autoRange);
    connect(m_helper, &LivePageHelper::recordingShown, this, &Imu33DataWidget::showRecording);
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            &Imu33DataWidget::slot_display_ahrs_array_value);
    // connectSlotsByName follows buildForm so the named children exist. The initial slider and
    // spin box values are set after it, so a change reaches m_stream and the labels through the
    // named slots.
    QMetaObject::connectSlotsByName(this);

    m_settings.curveRate->setValue(100);
    m_settings.textRate->setValue(50);
    m_settings.zoomHold->setValue(LivePageTimers::kDefaultHoldSeconds);

    // Only the three plots are registered; the left column follows its layouts, which resizeEvent
    // invalidates.
    m_scaler = std::make_unique<LayoutScaler>(this, width(), height());
    m_scaler->setKindMask(LayoutScaler::AllKinds);
    for (QCustomPlot* plot : m_plots)
        m_scaler->registerWidget(plot);
    m_scaler->record();
}

Imu33DataWidget::~Imu33DataWidget() = default;

// ---- form ----

void Imu33DataWidget::buildForm() {
    resize(kDesignedWidth, kDesignedHeight);

    auto* left = new QWidget(this);
    left->setObjectName("widget_left_customLayout");
    left->setGeometry(5, 5, 300, 636);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);

    auto* unitRow = new QWidget(left);
    auto* unitLayout = new QHBoxLayout(unitRow);
    unitLayout->setContentsMargins(4, 2, 4, 2);
    unitLayout->addWidget(new QLabel(tr("模块选择："), unitRow));
    auto* unitSelector = new QComboBox(unitRow);
    unitSelector->setObjectName("comboBox_module_9imu_select");
    // One entry per unit of the array; the index goes straight to m_stream.setSelectedUnit.
    for (int i = 0; i < AhrsArrayData::kUnits; ++i)
        unitSelector->addItem(QString::number(i));
    unitLayout->addWidget(unitSelector, 1);
    column->addWidget(unitRow);
    column->addWidget(buildNumbers(left));
    column->addWidget(buildRecording(left));

    m_settingsHeader = LivePlotForm::sectionHeader("btn_set_customLayout", tr("设置"), left);
    m_settingsHeader->textLabel()->setStyleSheet(
        "QLabel{background-color:transparent;color:rgba(183,71,42,1);}");
    m_settingsHeader->textLabel()->setFont(QFont("大小", 10, 87));
    m_settings = LivePlotForm::buildSettingsPanel(left);
    // The settings panel starts hidden, and its header button toggles it.
    LivePlotForm::showSection(m_settingsHeader, m_settings.panel, false);
    column->addWidget(m_settingsHeader);
    column->addWidget(m_settings.panel);
    column->addStretch(1);

    buildPlots();
}

QWidget* Imu33DataWidget::buildNumbers(QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName("widget_data_customLayout");
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(4, 2, 4, 2);
    auto add = [&](const char* name, const QString& text, int row, int column) {
        auto* label = new QLabel(text, area);
        label->setObjectName(name);
        grid->addWidget(label, row, column);
        return label;
    };
    // The sensor names read the same in every language; the colon follows the language.
    m_accX = add("label_accx", tr("ACCX：") + "N/A", 0, 0);
    m_gyroX = add("label_gyrox", tr("GYROX：") + "N/A", 0, 1);
    add("label_null", QString(), 0, 2);
    m_accY = add("label_accy", tr("ACCY：") + "N/A", 1, 0);
    m_gyroY = add("label_gyroy", tr("GYROY：") + "N/A", 1, 1);
    m_accNorm = add("label_acc_norm", tr("ACC_NORM：") + "N/A", 1, 2);
    m_accZ = add("label_accz", tr("ACCZ：") + "N/A", 2, 0);
    m_gyroZ = add("label_gyroz", tr("GYROZ：") + "N/A", 2, 1);
    m_temperature = add("label_temp", tr("TEMP：") + "N/A", 2, 2);
    return area;
}

QWidget* Imu33DataWidget::buildRecording(QWidget* parent) {
    auto* area = new QWidget(parent);
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(4, 2, 4, 2);
    m_saveButton = new QPushButton(area);
    m_saveButton->setObjectName("btn_save_33imu_data");
    m_saveButton->setFixedSize(40, 40);
    m_saveButton->setToolTip(tr("保存二进制数据"));
    // Gives the button its idle image before it is first shown.
    showRecording(false, QString());
    row->addWidget(m_saveButton);
    m_pathLabel = new QLabel(area);
    m_pathLabel->setObjectName("label");
    m_pathLabel->setWordWrap(true);
    row->addWidget(m_pathLabel, 1);
    return area;
}

void Imu33DataWidget::buildPlots() {
    // Three groups 212 high are stacked from y 5, with tops at 5, 217 and 429, so the last ends at
    // 641 inside the 646 designed height. x 315 clears the 300-wide left column.
    constexpr int kX = 315, kWidth = 669, kGroupHeight = 212;
    for (int p = 0; p < Imu33Stream::PlotCount; ++p) {
        const LivePlotForm::LivePlot built = LivePlotForm::buildPlot(
            this, kPlots[p], QRect(kX, 5 + p * kGroupHeight, kWidth, kGroupHeight), kVisibleSeconds);
        // p is captured by value, so each selector reports its own plot.
        connect(built.selector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, p](int index) { m_stream.setSelection(Imu33Stream::Plot(p), index); });
        m_selectors[p] = built.selector;
        m_plots[p] = built.plot;
    }
    connect(m_plots[Imu33Stream::AccelPlot], &QCustomPlot::mouseWheel, this,
            &Imu33DataWidget::slot_on_mouse_wheel_1);
    connect(m_plots[Imu33Stream::AccelPlot], &QCustomPlot::mousePress, this,
            &Imu33DataWidget::slot_on_mouse_press_1);
    connect(m_plots[Imu33Stream::GyroPlot], &QCustomPlot::mouseWheel, this,
            &Imu33DataWidget::slot_on_mouse_wheel_2);
    connect(m_plots[Imu33Stream::GyroPlot], &QCustomPlot::mousePress, this,
            &Imu33DataWidget::slot_on_mouse_press_2);
    connect(m_plots[Imu33Stream::TemperaturePlot], &QCustomPlot::mouseWheel, this,
            &Imu33DataWidget::slot_on_mouse_wheel_3);
    connect(m_plots[Imu33Stream::TemperaturePlot], &QCustomPlot::mousePress, this,
            &Imu33DataWidget::slot_on_mouse_press_3);
}

void Imu33DataWidget::resizeEvent(QResizeEvent* event) {
    // Rescaling first lets the base handler and the layouts see the scaled geometry.
    m_scaler->rescale();
    QWidget::resizeEvent(event);
    // The scaler moved laid-out children along with everything else; their layouts place
    // them again at the next pass.
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
    m_saveButton->setFixedHeight(m_saveButton->width()); // the record image stays square
}

// ---- records ----

void Imu33DataWidget::slot_display_ahrs_array_value(int id, QVariant var1, QVariant var2) {
    // Messages the helper handles, and any id other than ArrayRecord, stop here.
    if (m_helper->takeMessage(id, var1, var2) || id != PageMessage::ArrayRecord)
        return;
    const Imu33Stream::Update update = m_stream.take(var1.value<AhrsArrayData>());
    // recordTaken follows every taken record, whether or not anything is redrawn.
    m_helper->recordTaken();
    // The stream applies its own curve and text rates, so curves and numbers refresh
    // independently.
    if (update.refreshCurves)
        refreshCurves();
    if (update.refreshNumbers)
        refreshNumbers();
}

void Imu33DataWidget::refreshCurves() {
    for (int s = 0; s < Imu33Stream::kSeriesCount; ++s) {
        const Imu33Stream::Series& series = m_stream.series(s);
        // Hidden or empty series keep their old data. setData is told the times are already
        // sorted.
        if (m_stream.seriesShown(s) && !series.time.isEmpty())
            m_plots[Imu33Stream::plotOfSeries(s)]
                ->graph(Imu33Stream::graphOfSeries(s))
                ->setData(series.time, series.value, true);
    }
    // Every plot scrolls to the stream's latest time, even one with no new data, so the windows
    // stay in step.
    for (QCustomPlot* plot : m_plots)
        LivePlotForm::scrollTo(plot, m_stream.time(), kVisibleSeconds);
}

void Imu33DataWidget::refreshNumbers() {
    const ArrayImuUnit& unit = m_stream.unit();
    // Axes show three decimals, the norm four and the temperature two.
    m_accX->setText(tr("ACCX：") + fixed(unit.accX, 3));
    m_accY->setText(tr("ACCY：") + fixed(unit.accY, 3));
    m_accZ->setText(tr("ACCZ：") + fixed(unit.accZ, 3));
    m_gyroX->setText(tr("GYROX：") + fixed(unit.gyroX, 3));
    m_gyroY->setText(tr("GYROY：") + fixed(unit.gyroY, 3));
    m_gyroZ->setText(tr("GYROZ：") + fixed(unit.gyroZ, 3));
    m_accNorm->setText(tr("ACC_NORM：") + fixed(m_stream.accNorm(), 4));
    m_temperature->setText(tr("TEMP：") + fixed(unit.temperature, 2));
}

// ---- zoom ----

void Imu33DataWidget::autoRange() {
    for (int p = 0; p < Imu33Stream::PlotCount; ++p) {
        // A plot the user recently zoomed keeps its scale until the timers release it.
        if (m_helper->timers().held(p))
            continue;
        QCustomPlot* plot = m_plots[p];
        const QCPRange visible = plot->xAxis->range();
        const QCPRange shown = plot->yAxis->range();
        QCPRange range = shown;
        for (int g = 0; g < plot->graphCount(); ++g) {
            bool found = false;
            // Only points inside the visible time window count, and sdBoth takes values of either
            // sign. For example, a shown range of -2..2 with visible data of 0.5..2.6 grows to
            // -2..2.6.
            const QCPRange data = plot->graph(g)->getValueRange(found, QCP::sdBoth, visible);
            if (found)
                range.expand(data);
        }
        // The range only ever grows, so a curve that settles keeps its scale instead of
        // magnifying its noise.
        if (range != shown) {
            plot->yAxis->setRange(range);
            // A queued replot merges with other redraws in the same event-loop pass.
            plot->replot(QCustomPlot::rpQueuedReplot);
        }
    }
}

void Imu33DataWidget::noteUserZoom(Imu33Stream::Plot plot, ZoomHold::Input input) {
    // Marks the plot as held by the user; the timers are told whether a wheel or a press caused
    // it.
    m_helper->timers().noteUserZoom(plot, input);
    if (input == ZoomHold::Input::Wheel)
        LOG_DEBUG() << "滚轮事件触发了";
    else
        LOG_DEBUG() << "鼠标点击事件触发了" << QDateTime::currentDateTime().toString("hh:mm:ss.zzz");
}

void Imu33DataWidget::slot_on_mouse_wheel_1() {
    noteUserZoom(Imu33Stream::AccelPlot, ZoomHold::Input::Wheel);
}
void Imu33DataWidget::slot_on_mouse_press_1() {
    noteUserZoom(Imu33Stream::AccelPlot, ZoomHold::Input::Press);
}
void Imu33DataWidget::slot_on_mouse_wheel_2() {
    noteUserZoom(Imu33Stream::GyroPlot, ZoomHold::Input::Wheel);
}
void Imu33DataWidget::slot_on_mouse_press_2() {
    noteUserZoom(Imu33Stream::GyroPlot, ZoomHold::Input::Press);
}
void Imu33DataWidget::slot_on_mouse_wheel_3() {
    noteUserZoom(Imu33Stream::TemperaturePlot, ZoomHold::Input::Wheel);
}
void Imu33DataWidget::slot_on_mouse_press_3() {
    noteUserZoom(Imu33Stream::TemperaturePlot, ZoomHold::Input::Press);
}

// ---- controls ----

void Imu33DataWidget::on_comboBox_module_9imu_select_currentIndexChanged(int index) {
    // The series go on: the new unit's samples continue the curves.
    m_stream.setSelectedUnit(index);
    LOG_DEBUG() << "nine_imu_select:" << index;
}

void Imu33DataWidget::on_hs_ahrs_update_rate_valueChanged(int value) {
    // The slider value is a setting, and the stream turns it into the rate shown beside it.
    m_stream.setCurveRateSetting(value);
    m_settings.showCurveRate(m_stream.curveRateHz());
}

void Imu33DataWidget::on_hs_label_update_rate_valueChanged(int value) {
    m_stream.setTextRateSetting(value);
    m_settings.showTextRate(m_stream.textRateHz());
}

void Imu33DataWidget::on_spinBox_valueChanged(int arg1) {
    // Both the shown value and the timers' hold length follow the spin box.
    m_settings.showZoomHold(arg1);
    m_helper->timers().setHoldSeconds(arg1);
}

void Imu33DataWidget::on_btn_set_customLayout_clicked() {
    // Toggles the panel: it is shown when hidden and hidden when shown.
    LivePlotForm::showSection(m_settingsHeader, m_settings.panel, m_settings.panel->isHidden());
}

// ---- recording ----

void Imu33DataWidget::on_btn_save_33imu_data_clicked() {
    // The helper starts or stops recording and answers through recordingShown, which reaches
    // showRecording.
    m_helper->toggleRecording();
}

void Imu33DataWidget::showRecording(bool recording, const QString& path) {
    m_saveButton->setStyleSheet(
        QString("QPushButton{border-image:url(%1);}").arg(recording ? kRecordingImage : kIdleImage));
    // The path label keeps the last path after recording stops.
    if (recording)
        m_pathLabel->setText(tr("数据保存路径：") + path);
}
