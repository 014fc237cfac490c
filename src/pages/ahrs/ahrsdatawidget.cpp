/*
 * Builds and drives the AHRS live page: a left column of value readouts, check buttons and a
 * settings panel, next to three scrolling plots. Records posted by RecvDataHandleManager go to
 * LivePageHelper first. Unclaimed AHRS records go to AhrsStream, which reports whether the plots,
 * the readouts or the lost-packet count need refreshing. LivePageTimers drives automatic ranging
 * and holds a plot's range after the user zooms it, and LayoutScaler rescales the fixed-geometry
 * widgets with the page. Controls are connected by object name through connectSlotsByName, so the
 * names given in the build methods must match the on_ slots.
 */
#include "ahrsdatawidget.h"

#include "core/commonfunctions.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "link/serialportmanager.h"
#include "widgets/layoutscaler.h"
#include "widgets/liveplotform.h"
#include "widgets/lockerbutton.h"
#include "widgets/readoutlabel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace {
// The size the fixed geometries below were laid out for; LayoutScaler takes the page size at this
// point as its base.
constexpr int kDesignedWidth = 989;
constexpr int kDesignedHeight = 646;
// Width of the time window each plot shows as it scrolls.
constexpr double kVisibleSeconds = 5.0;
// How many times the rate button sends the get-parameter command, and the pause between sends.
constexpr int kRateQueries = 10;
constexpr int kUpdateRateParameter = 21; // the module's update rate
constexpr int kRateQueryPauseMs = 3;

const char* const kRecordingIcon = ":/images/resources/images/button/dataRecording.png";
const char* const kIdleIcon = ":/images/resources/images/button/dataRecord.png";

// Grid placement of one readout label; columnSpan 2 lets the long time readouts use both columns.
struct ReadoutLayout {
    const char* objectName;
    const char* caption;
    int row;
    int column;
    int columnSpan;
};

// In the order of AHRSDataWidget::Readout.
const ReadoutLayout kReadouts[] = {
    {"label_accx", QT_TRANSLATE_NOOP("AHRSDataWidget", "ACCX："), 0, 0, 1},
    {"label_accy", QT_TRANSLATE_NOOP("AHRSDataWidget", "ACCY："), 1, 0, 1},
    {"label_accz", QT_TRANSLATE_NOOP("AHRSDataWidget", "ACCZ："), 2, 0, 1},
    {"label_gyrox", QT_TRANSLATE_NOOP("AHRSDataWidget", "GYROX："), 0, 1, 1},
    {"label_gyroy", QT_TRANSLATE_NOOP("AHRSDataWidget", "GYROY："), 1, 1, 1},
    {"label_gyroz", QT_TRANSLATE_NOOP("AHRSDataWidget", "GYROZ："), 2, 1, 1},
    {"label_temp", QT_TRANSLATE_NOOP("AHRSDataWidget", "TEMP："), 6, 0, 1},
    {"label_roll", QT_TRANSLATE_NOOP("AHRSDataWidget", "ROLL："), 3, 0, 1},
    {"label_pitch", QT_TRANSLATE_NOOP("AHRSDataWidget", "PITCH："), 4, 0, 1},
    {"label_yaw", QT_TRANSLATE_NOOP("AHRSDataWidget", "YAW："), 5, 0, 1},
    {"label_acc_norm", QT_TRANSLATE_NOOP("AHRSDataWidget", "ACC_NORM："), 3, 1, 1},
    {"label_gyr_norm", QT_TRANSLATE_NOOP("AHRSDataWidget", "GYR_NORM："), 4, 1, 1},
    {"label_mcu_time", QT_TRANSLATE_NOOP("AHRSDataWidget", "MCU_TIME："), 7, 0, 2},
    {"label_time_sync", QT_TRANSLATE_NOOP("AHRSDataWidget", "TIME_SYNC："), 8, 0, 2},
    {"label_lose_pkt", QT_TRANSLATE_NOOP("AHRSDataWidget", "丢包数："), 6, 1, 1},
    {"label_mx", QT_TRANSLATE_NOOP("AHRSDataWidget", "MX："), 9, 0, 1},
    {"label_my", QT_TRANSLATE_NOOP("AHRSDataWidget", "MY："), 9, 1, 1},
    {"label_mz", QT_TRANSLATE_NOOP("AHRSDataWidget", "MZ："), 10, 0, 1},
};

// One entry per plot, in AhrsStream::Plot order: widget and selector names, the y range that the
// clear button restores, selector entries, and graph names and colours.
const LivePlotForm::PlotLayout kPlots[] = {
    {"plot_accel",
     "comboBox_accel_select",
     "accel",
     -2,
     2,
     {"All", "ax", "ay", "az"},
     {"ax", "ay", "az"},
     {Qt::red, Qt::blue, Qt::green}},
    {"plot_gyro",
     "comboBox_gyro_select",
     "gyro",
     -100,
     100,
     {"All", "gx", "gy", "gz"},
     {"gx", "gy", "gz"},
     {Qt::red, Qt::blue, Qt::green}},
    {"plot_attitude",
     "comboBox_attitude_select",
     "attitude",
     -100,
     100,
     {"All", "roll", "pitch", "yaw", "temp"},
     {"roll", "pitch", "yaw", "temp"},
     {Qt::red, Qt::blue, Qt::green, Qt::cyan}},
};

} // namespace

AHRSDataWidget::AHRSDataWidget(QWidget* parent, const Clock& clock) : QWidget(parent), m_stream(clock) {
    LivePageHelper::Recording recording;
    recording.workerMessage = WorkerMessage::MainRecording;
    recording.slot = RecordingFiles::Main;
    recording.followsLink = true;
    recording.logName = "AHRS";
    // Helper for recording and live-page messages, set up with AhrsStream::PlotCount plots.
    m_helper = new LivePageHelper(this, AhrsStream::PlotCount, recording, clock);
    buildForm();
    connect(&m_helper->timers(), &LivePageTimers::autoRangeDue, this, &AHRSDataWidget::autoRange);
    connect(m_helper, &LivePageHelper::recordingShown, this, &AHRSDataWidget::showRecording);
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            &AHRSDataWidget::slot_display_ahrs_value);
    // Runs after buildForm, so every named child exists when on_<object>_<signal> slots are
    // matched.
    QMetaObject::connectSlotsByName(this);

    // Start values are set after the by-name connections, so any slot connected to these controls
    // sees them.
    m_settings.curveRate->setValue(100);
    m_settings.textRate->setValue(50);
    m_settings.zoomHold->setValue(LivePageTimers::kDefaultHoldSeconds);

    // The scaler takes the designed size as its base; record() snapshots geometries only after the
    // plots are registered.
    m_scaler = std::make_unique<LayoutScaler>(this, width(), height());
    m_scaler->setKindMask(LayoutScaler::AllKinds);
    for (QCustomPlot* plot : m_plots)
        m_scaler->registerWidget(plot);
    m_scaler->record();
}

AHRSDataWidget::~AHRSDataWidget() = default;

// ---- form ----

void AHRSDataWidget::buildForm() {
    // Sized first, because the children below use absolute geometry within this size.
    resize(kDesignedWidth, kDesignedHeight);

    auto* left = new QWidget(this);
    left->setObjectName("widget_left_customLayout");
    left->setGeometry(5, 5, 300, 636);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);

    m_readoutHeader = LivePlotForm::sectionHeader("btn_data_customLayout", tr("数据显示"), left);
    m_readoutArea = buildReadouts(left);
    connect(m_readoutHeader, &QPushButton::clicked, this,
            [this] { LivePlotForm::showSection(m_readoutHeader, m_readoutArea, m_readoutArea->isHidden()); });
    // Readouts start shown and the settings panel starts hidden.
    LivePlotForm::showSection(m_readoutHeader, m_readoutArea, true);
    column->addWidget(m_readoutHeader);
    column->addWidget(m_readoutArea);
    column->addWidget(buildChecks(left));

    m_settingsHeader = LivePlotForm::sectionHeader("btn_set_customLayout", tr("设置"), left);
    m_settings = LivePlotForm::buildSettingsPanel(left);
    LivePlotForm::showSection(m_settingsHeader, m_settings.panel, false);
    column->addWidget(m_settingsHeader);
    column->addWidget(m_settings.panel);
    column->addStretch(1);

    buildPlots();
}

QWidget* AHRSDataWidget::buildReadouts(QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName("widget_data_customLayout");
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(4, 2, 4, 2);
    // ReadoutCount labels, with label i matching Readout i and kReadouts[i].
    for (int i = 0; i < ReadoutCount; ++i) {
        const ReadoutLayout& place = kReadouts[i];
        auto* label = new ReadoutLabel(tr(place.caption), QStringLiteral("N/A"), area);
        label->setObjectName(place.objectName);
        grid->addWidget(label, place.row, place.column, 1, place.columnSpan);
        m_readouts[i] = label;
    }
    return area;
}

QWidget* AHRSDataWidget::buildChecks(QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName("widget_check_customLayout");
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(4, 2, 4, 2);

    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, area);
        b->setObjectName(name);
        return b;
    };
    grid->addWidget(new QLabel(tr("丢包检测："), area), 0, 0);
    m_losePktStart = button("btn_lose_pkt_start", tr("开启"));
    grid->addWidget(m_losePktStart, 0, 1);
    grid->addWidget(button("btn_lose_pkt_reset", tr("丢包清零")), 0, 2);
    grid->addWidget(new QLabel(tr("帧间隔(ms)："), area), 1, 0);
    auto* interval = new QSpinBox(area);
    interval->setObjectName("spinBox_lose_pkt");
    interval->setRange(1, 1000);
    // Starts at the stream's current frame interval, within 1 to 1000 ms.
    interval->setValue(int(m_stream.frameIntervalMs()));
    grid->addWidget(interval, 1, 1);
    grid->addWidget(new QLabel(tr("时间同步检测："), area), 2, 0);
    m_timeSyncButton = button("btn_open_time_sync_detect", tr("开启"));
    grid->addWidget(m_timeSyncButton, 2, 1);
    grid->addWidget(button("btn_select_data_rate", tr("获取更新率")), 3, 0, 1, 2);
    grid->addWidget(button("btn_reset_data", tr("清除曲线")), 3, 2);

    m_recordIcon = new QLabel(area);
    m_recordIcon->setObjectName("label_record");
    m_recordIcon->setFixedSize(40, 40);
    m_recordIcon->setScaledContents(true);
    m_recordIcon->setToolTip(tr("保存二进制数据"));
    // The label acts as a button: eventFilter turns a left click on it into a recording toggle.
    m_recordIcon->installEventFilter(this);
    // Shows the idle icon; the path label stays empty until recording starts.
    showRecording(false, QString());
    grid->addWidget(m_recordIcon, 4, 0);
    m_savePathLabel = new QLabel(area);
    m_savePathLabel->setObjectName("label_save_path");
    m_savePathLabel->setWordWrap(true);
    grid->addWidget(m_savePathLabel, 4, 1, 1, 2);
    return area;
}

void AHRSDataWidget::buildPlots() {
    // Plots stack down the right side at 212 px each: plot p starts at y = 5 + 212p, which gives
    // 5, 217 and 429.
    constexpr int kX = 315, kWidth = 669, kGroupHeight = 212;
    for (int p = 0; p < AhrsStream::PlotCount; ++p) {
        const LivePlotForm::LivePlot built = LivePlotForm::buildPlot(
            this, kPlots[p], QRect(kX, 5 + p * kGroupHeight, kWidth, kGroupHeight), kVisibleSeconds);
        // Filtered so mouse moves over a selector are swallowed.
        built.selector->installEventFilter(this);
        connect(built.selector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, p](int index) { m_stream.setSelection(AhrsStream::Plot(p), index); });
        m_selectors[p] = built.selector;
        m_plots[p] = built.plot;
    }
    // Wheel or press on a plot tells the timers the user is zooming that plot, so autoRange leaves
    // it alone while it is held.
    connect(m_plots[AhrsStream::AccelPlot], &QCustomPlot::mouseWheel, this,
            &AHRSDataWidget::slot_on_mouse_wheel_1);
    connect(m_plots[AhrsStream::AccelPlot], &QCustomPlot::mousePress, this,
            &AHRSDataWidget::slot_on_mouse_press_1);
    connect(m_plots[AhrsStream::GyroPlot], &QCustomPlot::mouseWheel, this,
            &AHRSDataWidget::slot_on_mouse_wheel_2);
    connect(m_plots[AhrsStream::GyroPlot], &QCustomPlot::mousePress, this,
            &AHRSDataWidget::slot_on_mouse_press_2);
    connect(m_plots[AhrsStream::AttitudePlot], &QCustomPlot::mouseWheel, this,
            &AHRSDataWidget::slot_on_mouse_wheel_3);
    connect(m_plots[AhrsStream::AttitudePlot], &QCustomPlot::mousePress, this,
            &AHRSDataWidget::slot_on_mouse_press_3);
}

void AHRSDataWidget::resizeEvent(QResizeEvent* event) {
    // Rescales before the base handling so the children already have their new geometry.
    m_scaler->rescale();
    QWidget::resizeEvent(event);
    // The scaler moved laid-out children along with everything else; their layouts place
    // them again at the next pass.
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
}

// ---- records ----

void AHRSDataWidget::slot_display_ahrs_value(int id, QVariant var1, QVariant var2) {
    // The helper consumes the messages it knows; only an AHRS record reaches the stream.
    if (m_helper->takeMessage(id, var1, var2) || id != PageMessage::AhrsRecord)
        return;

    // take decides from this record which parts of the page need refreshing.
    const AhrsStream::Update update = m_stream.take(var1.value<AhrsData>());
    // The plots' timers run while records come: from the first one, and again after a link closed.
    m_helper->recordTaken();
    if (update.lostPacketsChanged)
        showReadout(LostPackets, QString::number(m_stream.lostPackets()));
    if (update.refreshPlots)
        refreshPlots();
    if (update.refreshReadouts)
        refreshReadouts();
}

void AHRSDataWidget::showReadout(Readout readout, const QString& value) {
    m_readouts[readout]->showValue(value);
}

void AHRSDataWidget::refreshPlots() {
    // Hidden or empty curves are skipped, but every plot still scrolls to the stream's latest
    // time.
    for (int c = 0; c < AhrsStream::kCurveCount; ++c) {
        const AhrsStream::Curve& curve = m_stream.curve(c);
        if (m_stream.curveShown(c) && !curve.time.isEmpty())
            LivePlotForm::follow(m_plots[AhrsStream::plotOfCurve(c)]->graph(AhrsStream::graphOfCurve(c)),
                                 curve.time, curve.value);
    }
    for (QCustomPlot* plot : m_plots)
        LivePlotForm::scrollTo(plot, m_stream.time(), kVisibleSeconds);
}

void AHRSDataWidget::refreshReadouts() {
    const AhrsData& record = m_stream.record();
    // The values are indexed by r for AccX through Temp, so their order must match the first seven
    // Readout values.
    const float threeDecimals[] = {record.accX,  record.accY,  record.accZ,       record.gyroX,
                                   record.gyroY, record.gyroZ, record.Temperature};
    for (int r = AccX; r <= Temp; ++r)
        showReadout(Readout(r), QString::number(threeDecimals[r], 'f', 3));
    const float fourDecimals[] = {record.roll, record.pitch, record.yaw, m_stream.accNorm(),
                                  m_stream.gyroNorm()};
    // r - Roll maps Roll through GyrNorm onto 0 to 4.
    for (int r = Roll; r <= GyrNorm; ++r)
        showReadout(Readout(r), QString::number(fourDecimals[r - Roll], 'f', 4));
    showReadout(McuTime, QString::number(record.time_us));
    // The time-sync readout changes only while detection is on; otherwise it keeps whatever text
    // it last showed.
    if (m_stream.timeSyncDetection())
        showReadout(TimeSync, m_stream.timeSyncValue());
}

// ---- zoom ----

void AHRSDataWidget::autoRange() {
    for (int p = 0; p < AhrsStream::PlotCount; ++p) {
        // A plot the user recently zoomed keeps its range until its hold ends.
        if (m_helper->timers().held(p))
            continue;
        // The first graph with data sets the range, the others widen it: every curve stays in view.
        bool widen = false;
        for (int g = 0; g < m_plots[p]->graphCount(); ++g) {
            QCPGraph* graph = m_plots[p]->graph(g);
            if (graph->data()->isEmpty())
                continue;
            graph->rescaleValueAxis(widen);
            widen = true;
        }
    }
}

void AHRSDataWidget::slot_on_mouse_wheel_1() {
    // Each pair of slots reports which plot and which kind of input to the zoom timers.
    m_helper->timers().noteUserZoom(AhrsStream::AccelPlot, ZoomHold::Input::Wheel);
}
void AHRSDataWidget::slot_on_mouse_press_1() {
    m_helper->timers().noteUserZoom(AhrsStream::AccelPlot, ZoomHold::Input::Press);
}
void AHRSDataWidget::slot_on_mouse_wheel_2() {
    m_helper->timers().noteUserZoom(AhrsStream::GyroPlot, ZoomHold::Input::Wheel);
}
void AHRSDataWidget::slot_on_mouse_press_2() {
    m_helper->timers().noteUserZoom(AhrsStream::GyroPlot, ZoomHold::Input::Press);
}
void AHRSDataWidget::slot_on_mouse_wheel_3() {
    m_helper->timers().noteUserZoom(AhrsStream::AttitudePlot, ZoomHold::Input::Wheel);
}
void AHRSDataWidget::slot_on_mouse_press_3() {
    m_helper->timers().noteUserZoom(AhrsStream::AttitudePlot, ZoomHold::Input::Press);
}

// ---- controls ----

void AHRSDataWidget::on_btn_reset_data_clicked() {
    // Clears the stream's curves and every graph, restores each plot's y range from kPlots, and
    // queues a replot instead of drawing at once.
    m_stream.clearCurves();
    for (int p = 0; p < AhrsStream::PlotCount; ++p) {
        for (int g = 0; g < m_plots[p]->graphCount(); ++g)
            m_plots[p]->graph(g)->data()->clear();
        m_plots[p]->yAxis->setRange(kPlots[p].yLower, kPlots[p].yUpper);
        m_plots[p]->replot(QCustomPlot::rpQueuedReplot);
    }
}

void AHRSDataWidget::on_hs_ahrs_update_rate_valueChanged(int value) {
    // The stream turns the slider setting into a rate; the panel shows that rate in Hz, not the
    // raw slider value.
    m_stream.setPlotRateSetting(value);
    m_settings.showCurveRate(m_stream.plotRateHz());
}

void AHRSDataWidget::on_hs_label_update_rate_valueChanged(int value) {
    m_stream.setReadoutRateSetting(value);
    m_settings.showTextRate(m_stream.readoutRateHz());
}

void AHRSDataWidget::on_spinBox_valueChanged(int arg1) {
    m_settings.showZoomHold(arg1);
    // The hold time applies to zooms noted from now on.
    m_helper->timers().setHoldSeconds(arg1);
}

void AHRSDataWidget::on_btn_set_customLayout_clicked() {
    LivePlotForm::showSection(m_settingsHeader, m_settings.panel, m_settings.panel->isHidden());
}

void AHRSDataWidget::on_btn_lose_pkt_start_clicked() {
    // The button text holds the on/off state: 开启 means detection is off and this click turns it
    // on.
    const bool turnOn = m_losePktStart->text() == tr("开启");
    m_stream.setLossDetection(turnOn);
    m_losePktStart->setText(turnOn ? tr("关闭") : tr("开启"));
    // The count restarts at 0 when detection turns on and shows N/A while it is off.
    showReadout(LostPackets, turnOn ? "0" : "N/A");
}

void AHRSDataWidget::on_btn_lose_pkt_reset_clicked() {
    m_stream.resetLostPackets();
    showReadout(LostPackets, "0");
}

void AHRSDataWidget::on_spinBox_lose_pkt_valueChanged(int arg1) {
    m_stream.setFrameIntervalMs(quint32(arg1));
}

void AHRSDataWidget::on_btn_open_time_sync_detect_clicked() {
    // Same text-as-state rule as the lost-packet button.
    const bool turnOn = m_timeSyncButton->text() == tr("开启");
    m_stream.setTimeSyncDetection(turnOn);
    m_timeSyncButton->setText(turnOn ? tr("关闭") : tr("开启"));
    if (!turnOn)
        showReadout(TimeSync, "N/A");
}

void AHRSDataWidget::on_btn_select_data_rate_clicked() {
    // Sends the get-parameter command for the update rate ten times, 3 ms apart.
    for (int i = 0; i < kRateQueries; ++i) {
        SerialPortManager::instance()->sendLongCommand(Command::GetParameter, 0, 0, kUpdateRateParameter, 0,
                                                       0, 0);
        CommonFunctions::delayMs(kRateQueryPauseMs);
    }
}

// ---- recording ----

bool AHRSDataWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_recordIcon && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Returning true consumes the press, so the label does nothing else with it.
        m_helper->toggleRecording();
        return true;
    }
    // A selection changes only by a deliberate click, never by the mouse passing over it.
    if (event->type() == QEvent::MouseMove) {
        for (QComboBox* selector : m_selectors) {
            if (watched == selector)
                return true;
        }
    }
    // Every other event goes through the normal filtering.
    return QWidget::eventFilter(watched, event);
}

void AHRSDataWidget::showRecording(bool recording, const QString& path) {
    m_recordIcon->setPixmap(QPixmap(recording ? kRecordingIcon : kIdleIcon));
    // Stopping changes only the icon; the last path stays on display.
    if (recording)
        m_savePathLabel->setText(tr("数据保存路径: ") + path);
}
