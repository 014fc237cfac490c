#include "ahrsdatawidget.h"

#include "widgets/layoutscaler.h"
#include "widgets/lockerbutton.h"
#include "widgets/userprompts.h"
#include "core/appstate.h"
#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/settingmanager.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <qcustomplot.h>

namespace {
constexpr int kDesignedWidth = 989;
constexpr int kDesignedHeight = 646;
constexpr double kAppendInterval = 0.01; // s: at most 100 points a second enter the curves
constexpr double kVisibleSeconds = 5.0;
constexpr int kAutoRangeMs = 100;
constexpr int kHoldCheckMs = 500;
constexpr quint32 kLossToleranceUs = 200;
constexpr int kRateQueries = 10;
constexpr int kRateQueryPauseMs = 3;
constexpr qint64 kUtc8Seconds = 28800;

const char* const kRecordingIcon = ":/images/resources/images/button/dataRecording.png";
const char* const kIdleIcon = ":/images/resources/images/button/dataRecord.png";
const char* const kOpenIcon = ":/images/resources/images/Expand.png";
const char* const kClosedIcon = ":/images/resources/images/un-collapse-o.png";

struct ReadoutSpec {
    const char* objectName;
    const char* caption;
    int row;
    int column;
    int columnSpan;
};

// Sensor captions stay untranslated. In the order of AHRSDataWidget::Readout.
const ReadoutSpec kReadouts[] = {
    {"label_accx", "ACCX：", 0, 0, 1},
    {"label_accy", "ACCY：", 1, 0, 1},
    {"label_accz", "ACCZ：", 2, 0, 1},
    {"label_gyrox", "GYROX：", 0, 1, 1},
    {"label_gyroy", "GYROY：", 1, 1, 1},
    {"label_gyroz", "GYROZ：", 2, 1, 1},
    {"label_temp", "TEMP：", 6, 0, 1},
    {"label_roll", "ROLL：", 3, 0, 1},
    {"label_pitch", "PITCH：", 4, 0, 1},
    {"label_yaw", "YAW：", 5, 0, 1},
    {"label_acc_norm", "ACC_NORM：", 3, 1, 1},
    {"label_gyr_norm", "GYR_NORM：", 4, 1, 1},
    {"label_mcu_time", "MCU_TIME：", 7, 0, 2},
    {"label_time_sync", "TIME_SYNC：", 8, 0, 2},
    {"label_lose_pkt", "丢包数：", 6, 1, 1},
    {"label_mx", "MX：", 9, 0, 1},
    {"label_my", "MY：", 9, 1, 1},
    {"label_mz", "MZ：", 10, 0, 1},
};

struct PlotSpec {
    const char* objectName;
    const char* selectorName;
    const char* yLabel;
    double yLower;
    double yUpper;
    QStringList selections;
    QStringList graphNames;
};

const PlotSpec kPlots[] = {
    {"plot_accel", "comboBox_accel_select", "accel", -2, 2, {"All", "ax", "ay", "az"}, {"ax", "ay", "az"}},
    {"plot_gyro", "comboBox_gyro_select", "gyro", -100, 100, {"All", "gx", "gy", "gz"}, {"gx", "gy", "gz"}},
    {"plot_attitude",
     "comboBox_attitude_select",
     "attitude",
     -100,
     100,
     {"All", "roll", "pitch", "yaw", "temp"},
     {"roll", "pitch", "yaw", "temp"}},
};

const QColor kGraphColours[] = {Qt::red, Qt::blue, Qt::green, Qt::cyan};

double nowSeconds() {
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

// True once more than the period has passed since the mark. The mark then moves on by one
// period rather than to t: records that arrive just after each period would otherwise
// stretch it to two record intervals (a 50 Hz redraw fed at 100 Hz would run at 33 Hz).
// After a pause the mark restarts at t.
bool due(double t, double& mark, double period) {
    if (t - mark <= period)
        return false;
    mark = t - mark > 2 * period ? t : mark + period;
    return true;
}

int plotOfCurve(int curve) {
    return curve < 9 ? curve / 3 : 2;
}
int graphOfCurve(int curve) {
    return curve < 9 ? curve % 3 : 3;
}

QString readoutText(int readout, const QString& value) {
    return QString(kReadouts[readout].caption) + value;
}
} // namespace

AHRSDataWidget::AHRSDataWidget(QWidget* parent) : QWidget(parent) {
    m_clock.start();
    buildForm();
    m_lastSaveDir = SettingManager::instance().ahrsDataSavePath();

    connect(&m_autoRangeTimer, &QTimer::timeout, this, &AHRSDataWidget::autoRange);
    connect(&m_pressHoldTimer, &QTimer::timeout, this, &AHRSDataWidget::checkPressHold);
    connect(&m_wheelHoldTimer, &QTimer::timeout, this, &AHRSDataWidget::checkWheelHold);
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            &AHRSDataWidget::slot_display_ahrs_value);
    QMetaObject::connectSlotsByName(this);

    auto* plotRate = findChild<QSlider*>("hs_ahrs_update_rate");
    auto* readoutRate = findChild<QSlider*>("hs_label_update_rate");
    auto* zoomHold = findChild<QSpinBox*>("spinBox");
    plotRate->setMaximum(100);
    readoutRate->setMaximum(100);
    zoomHold->setSingleStep(2);
    zoomHold->setMaximum(60);
    plotRate->setValue(100);
    readoutRate->setValue(50);
    zoomHold->setValue(m_zoomHoldSeconds);

    m_scaler = std::make_unique<LayoutScaler>(this, width(), height());
    m_scaler->setKindMask(LayoutScaler::AllKinds);
    for (QCustomPlot* plot : m_plots)
        m_scaler->registerWidget(plot);
    m_scaler->record();
}

AHRSDataWidget::~AHRSDataWidget() = default;

// ---- form ----

void AHRSDataWidget::buildForm() {
    resize(kDesignedWidth, kDesignedHeight);

    auto* left = new QWidget(this);
    left->setObjectName("widget_left_customLayout");
    left->setGeometry(5, 5, 300, 636);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);

    m_readoutHeader = sectionHeader("btn_data_customLayout", tr("数据显示"), left);
    m_readoutArea = buildReadouts(left);
    connect(m_readoutHeader, &QPushButton::clicked, this,
            [this] { showSection(m_readoutHeader, m_readoutArea, m_readoutArea->isHidden()); });
    showSection(m_readoutHeader, m_readoutArea, true);
    column->addWidget(m_readoutHeader);
    column->addWidget(m_readoutArea);
    column->addWidget(buildChecks(left));

    m_settingsHeader = sectionHeader("btn_set_customLayout", tr("设置"), left);
    m_settingsPanel = buildSettings(left);
    showSection(m_settingsHeader, m_settingsPanel, false);
    column->addWidget(m_settingsHeader);
    column->addWidget(m_settingsPanel);
    column->addStretch(1);

    buildPlots();
}

LockerButton* AHRSDataWidget::sectionHeader(const QString& objectName, const QString& text, QWidget* parent) {
    auto* header = new LockerButton(parent);
    header->setObjectName(objectName);
    header->setTextLabel(text);
    header->setMinimumHeight(24);
    header->setStyleSheet("LockerButton{border:none;}");
    return header;
}

void AHRSDataWidget::showSection(LockerButton* header, QWidget* body, bool open) {
    body->setVisible(open);
    header->setImageLabel(QPixmap(open ? kOpenIcon : kClosedIcon));
}

QWidget* AHRSDataWidget::buildReadouts(QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName("widget_data_customLayout");
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(4, 2, 4, 2);
    for (int i = 0; i < ReadoutCount; ++i) {
        const ReadoutSpec& spec = kReadouts[i];
        auto* label = new QLabel(readoutText(i, "N/A"), area);
        label->setObjectName(spec.objectName);
        grid->addWidget(label, spec.row, spec.column, 1, spec.columnSpan);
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
    interval->setValue(int(m_frameIntervalMs));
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
    m_recordIcon->installEventFilter(this);
    showRecordIcon(false);
    grid->addWidget(m_recordIcon, 4, 0);
    m_savePathLabel = new QLabel(area);
    m_savePathLabel->setObjectName("label_save_path");
    m_savePathLabel->setWordWrap(true);
    grid->addWidget(m_savePathLabel, 4, 1, 1, 2);
    return area;
}

QWidget* AHRSDataWidget::buildSettings(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName("widget_set");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 2, 4, 2);
    auto addRow = [&](int row, const QString& caption, QWidget* input, const char* valueName) {
        grid->addWidget(new QLabel(caption, panel), row, 0, 1, 2);
        grid->addWidget(input, row + 1, 0);
        auto* value = new QLabel(panel);
        value->setObjectName(valueName);
        value->setMinimumWidth(90);
        grid->addWidget(value, row + 1, 1);
        return value;
    };
    auto* plotRate = new QSlider(Qt::Horizontal, panel);
    plotRate->setObjectName("hs_ahrs_update_rate");
    m_plotRateLabel = addRow(0, tr("曲线更新频率："), plotRate, "label_ahrs_rate");
    auto* readoutRate = new QSlider(Qt::Horizontal, panel);
    readoutRate->setObjectName("hs_label_update_rate");
    m_readoutRateLabel = addRow(2, tr("文字更新频率："), readoutRate, "label_rate");
    auto* zoomHold = new QSpinBox(panel);
    zoomHold->setObjectName("spinBox");
    m_zoomHoldLabel = addRow(4, tr("曲线自适应范围刷新时间间隔："), zoomHold, "label_ahrs_rate_2");
    return panel;
}

void AHRSDataWidget::buildPlots() {
    constexpr int kX = 315, kWidth = 669, kGroupHeight = 212, kSelectorHeight = 24;
    for (int p = 0; p < PlotCount; ++p) {
        const PlotSpec& spec = kPlots[p];
        const int top = 5 + p * kGroupHeight;

        auto* selector = new QComboBox(this);
        selector->setObjectName(spec.selectorName);
        selector->addItems(spec.selections);
        selector->setGeometry(kX, top, 110, kSelectorHeight);
        selector->installEventFilter(this);
        m_selectors[p] = selector;

        auto* plot = new QCustomPlot(this);
        plot->setObjectName(spec.objectName);
        plot->setGeometry(kX, top + kSelectorHeight + 2, kWidth, kGroupHeight - kSelectorHeight - 8);
        plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectAxes | QCP::iSelectLegend |
                              QCP::iSelectPlottables);
        // Live curves redraw at the plot refresh rate: plain lines, one paint buffer (nothing
        // uses the overlay), and a repaint left to the event loop so the three plots share one.
        plot->setNotAntialiasedElements(QCP::aeAll);
        plot->setPlottingHint(QCP::phFastPolylines, true);
        plot->setPlottingHint(QCP::phImmediateRefresh, false);
        plot->layer("overlay")->setMode(QCPLayer::lmLogical);
        plot->xAxis->setLabel("t");
        plot->yAxis->setLabel(spec.yLabel);
        plot->yAxis->setRange(spec.yLower, spec.yUpper);
        plot->xAxis->setRange(0, kVisibleSeconds);
        for (int g = 0; g < spec.graphNames.size(); ++g) {
            QCPGraph* graph = plot->addGraph();
            graph->setName(spec.graphNames[g]);
            graph->setPen(QPen(kGraphColours[g]));
        }
        plot->legend->setVisible(true);
        plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
        m_plots[p] = plot;
    }
    connect(m_plots[AccelPlot], &QCustomPlot::mouseWheel, this, &AHRSDataWidget::slot_on_mouse_wheel_1);
    connect(m_plots[AccelPlot], &QCustomPlot::mousePress, this, &AHRSDataWidget::slot_on_mouse_press_1);
    connect(m_plots[GyroPlot], &QCustomPlot::mouseWheel, this, &AHRSDataWidget::slot_on_mouse_wheel_2);
    connect(m_plots[GyroPlot], &QCustomPlot::mousePress, this, &AHRSDataWidget::slot_on_mouse_press_2);
    connect(m_plots[AttitudePlot], &QCustomPlot::mouseWheel, this, &AHRSDataWidget::slot_on_mouse_wheel_3);
    connect(m_plots[AttitudePlot], &QCustomPlot::mousePress, this, &AHRSDataWidget::slot_on_mouse_press_3);
}

void AHRSDataWidget::resizeEvent(QResizeEvent* event) {
    m_scaler->rescale();
    QWidget::resizeEvent(event);
    // The scaler moved laid-out children along with everything else; their layouts place
    // them again at the next pass.
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
}

// ---- records ----

void AHRSDataWidget::slot_display_ahrs_value(int id, QVariant var1, QVariant) {
    if (id == 803) {
        onLinkClosed();
        return;
    }
    if (id != 802)
        return;

    const double now = nowSeconds();
    if (m_startTime == 0) {
        m_startTime = now;
        m_autoRangeTimer.start(kAutoRangeMs);
        m_pressHoldTimer.start(kHoldCheckMs);
        m_wheelHoldTimer.start(kHoldCheckMs);
        LOG_DEBUG() << "开启任意缩放图表定时器";
    }
    m_record = var1.value<AhrsData>();
    checkLostPacket(m_record.time_us);

    const double t = now - m_startTime;
    m_accNorm = std::sqrt(m_record.accX * m_record.accX + m_record.accY * m_record.accY +
                          m_record.accZ * m_record.accZ);
    m_gyroNorm = std::sqrt(m_record.gyroX * m_record.gyroX + m_record.gyroY * m_record.gyroY +
                           m_record.gyroZ * m_record.gyroZ);
    for (int p = 0; p < PlotCount; ++p)
        m_selections[p] = m_selectors[p]->currentIndex();

    if (due(t, m_lastAppend, kAppendInterval))
        appendPoints(t);
    if (due(t, m_lastPlotRefresh, 1.0 / m_plotRateHz)) {
        QMutexLocker lock(&m_curveMutex);
        refreshPlots(t);
    }
    if (due(t, m_lastReadoutRefresh, 1.0 / m_readoutRateHz))
        refreshReadouts();
}

void AHRSDataWidget::checkLostPacket(quint32 timeStamp) {
    if (m_lossDetect && m_lastTimeStamp != 0) {
        const quint32 difference = timeStamp - m_lastTimeStamp; // the device clock wraps
        const quint32 expected = m_frameIntervalMs * 1000;
        if (difference + kLossToleranceUs < expected || difference > expected + kLossToleranceUs) {
            ++m_lostPackets;
            m_readouts[LostPackets]->setText(readoutText(LostPackets, QString::number(m_lostPackets)));
        }
    }
    m_lastTimeStamp = timeStamp;
}

bool AHRSDataWidget::curveShown(int curve) const {
    const int selection = m_selections[plotOfCurve(curve)];
    if (curve == 9)
        return selection == 0 || selection == 4;
    return selection == 0 || selection == curve % 3 + 1;
}

void AHRSDataWidget::appendPoints(double t) {
    const double values[kCurveCount] = {m_record.accX,  m_record.accY,       m_record.accZ, m_record.gyroX,
                                        m_record.gyroY, m_record.gyroZ,      m_record.roll, m_record.pitch,
                                        m_record.yaw,   m_record.Temperature};
    QMutexLocker lock(&m_curveMutex);
    for (Curve& curve : m_curves) {
        if (curve.count == kCurveCapacity) {
            curve.time.removeFirst();
            curve.value.removeFirst();
            --curve.count;
        }
    }
    for (int c = 0; c < kCurveCount; ++c) {
        if (!curveShown(c))
            continue;
        m_curves[c].time.append(t);
        m_curves[c].value.append(values[c]);
        ++m_curves[c].count;
    }
}

void AHRSDataWidget::refreshPlots(double t) {
    for (int c = 0; c < kCurveCount; ++c) {
        if (curveShown(c) && m_curves[c].count > 0)
            m_plots[plotOfCurve(c)]
                ->graph(graphOfCurve(c))
                ->setData(m_curves[c].time, m_curves[c].value, true);
    }
    for (QCustomPlot* plot : m_plots) {
        plot->xAxis->setRange(t, kVisibleSeconds, Qt::AlignRight);
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

void AHRSDataWidget::refreshReadouts() {
    const float threeDecimals[] = {m_record.accX,  m_record.accY,  m_record.accZ,       m_record.gyroX,
                                   m_record.gyroY, m_record.gyroZ, m_record.Temperature};
    for (int r = AccX; r <= Temp; ++r)
        m_readouts[r]->setText(readoutText(r, QString::number(threeDecimals[r], 'f', 3)));
    const float fourDecimals[] = {m_record.roll, m_record.pitch, m_record.yaw, m_accNorm, m_gyroNorm};
    for (int r = Roll; r <= GyrNorm; ++r)
        m_readouts[r]->setText(readoutText(r, QString::number(fourDecimals[r - Roll], 'f', 4)));
    m_readouts[McuTime]->setText(readoutText(McuTime, QString::number(m_record.time_us)));

    if (m_timeSyncDetect) {
        if (m_record.time_us - m_lastSyncStamp < 1001) {
            const QDateTime stamp =
                QDateTime::fromSecsSinceEpoch(qint64(m_record.time_us / 1000) + kUtc8Seconds, Qt::UTC);
            m_readouts[TimeSync]->setText(
                readoutText(TimeSync, stamp.toString("yyyy-MM-dd hh:mm:ss.zzz") + " (UTC+8)"));
        } else {
            m_readouts[TimeSync]->setText(readoutText(TimeSync, "N/A"));
        }
        m_lastSyncStamp = m_record.time_us;
    }
}

quint32 AHRSDataWidget::curvePointCount(int curve) const {
    QMutexLocker lock(&m_curveMutex);
    return m_curves[curve].count;
}

QVector<double> AHRSDataWidget::curveValues(int curve) const {
    QMutexLocker lock(&m_curveMutex);
    return m_curves[curve].value;
}

// ---- zoom ----

void AHRSDataWidget::autoRange() {
    for (int p = 0; p < PlotCount; ++p) {
        if (m_zoom[p].userZoomed)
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

void AHRSDataWidget::checkPressHold() {
    const qint64 now = m_clock.elapsed();
    for (ZoomState& zoom : m_zoom) {
        if (zoom.pressed && now - zoom.pressMs > m_zoomHoldSeconds * 1000) {
            zoom.pressed = false;
            if (!zoom.wheeled)
                zoom.userZoomed = false;
        }
    }
}

void AHRSDataWidget::checkWheelHold() {
    const qint64 now = m_clock.elapsed();
    for (ZoomState& zoom : m_zoom) {
        if (zoom.wheeled && now - zoom.wheelMs > m_zoomHoldSeconds * 1000) {
            zoom.wheeled = false;
            if (!zoom.pressed)
                zoom.userZoomed = false;
        }
    }
}

void AHRSDataWidget::onUserZoom(Plot plot, bool wheel) {
    ZoomState& zoom = m_zoom[plot];
    zoom.userZoomed = true;
    if (wheel) {
        zoom.wheeled = true;
        zoom.wheelMs = m_clock.elapsed();
    } else {
        zoom.pressed = true;
        zoom.pressMs = m_clock.elapsed();
    }
}

void AHRSDataWidget::slot_on_mouse_wheel_1() {
    onUserZoom(AccelPlot, true);
}
void AHRSDataWidget::slot_on_mouse_press_1() {
    onUserZoom(AccelPlot, false);
}
void AHRSDataWidget::slot_on_mouse_wheel_2() {
    onUserZoom(GyroPlot, true);
}
void AHRSDataWidget::slot_on_mouse_press_2() {
    onUserZoom(GyroPlot, false);
}
void AHRSDataWidget::slot_on_mouse_wheel_3() {
    onUserZoom(AttitudePlot, true);
}
void AHRSDataWidget::slot_on_mouse_press_3() {
    onUserZoom(AttitudePlot, false);
}

// ---- controls ----

void AHRSDataWidget::on_btn_reset_data_clicked() {
    QMutexLocker lock(&m_curveMutex);
    for (Curve& curve : m_curves)
        curve = Curve();
    for (int p = 0; p < PlotCount; ++p) {
        for (int g = 0; g < m_plots[p]->graphCount(); ++g)
            m_plots[p]->graph(g)->data()->clear();
        m_plots[p]->yAxis->setRange(kPlots[p].yLower, kPlots[p].yUpper);
        m_plots[p]->replot(QCustomPlot::rpQueuedReplot);
    }
}

void AHRSDataWidget::on_hs_ahrs_update_rate_valueChanged(int value) {
    m_plotRateHz = qMax(value, 2) * 0.5f;
    m_plotRateLabel->setText(QString::number(m_plotRateHz, 'f', 1) + "hz");
}

void AHRSDataWidget::on_hs_label_update_rate_valueChanged(int value) {
    m_readoutRateHz = qMax(value, 1) / 10.0f;
    m_readoutRateLabel->setText(QString::number(m_readoutRateHz, 'f', 1) + "hz");
}

void AHRSDataWidget::on_spinBox_valueChanged(int arg1) {
    if (arg1 == 0) {
        m_zoomHoldLabel->setText(tr("关闭自适应刷新"));
        m_autoRangeTimer.stop();
        return;
    }
    m_zoomHoldSeconds = arg1;
    if (!m_autoRangeTimer.isActive())
        m_autoRangeTimer.start(kAutoRangeMs);
    m_zoomHoldLabel->setText(QString::number(arg1) + "s");
}

void AHRSDataWidget::on_btn_set_customLayout_clicked() {
    showSection(m_settingsHeader, m_settingsPanel, m_settingsPanel->isHidden());
}

void AHRSDataWidget::on_btn_lose_pkt_start_clicked() {
    if (m_losePktStart->text() == tr("开启")) {
        m_lostPackets = 0;
        m_lossDetect = true;
        m_losePktStart->setText(tr("关闭"));
        m_readouts[LostPackets]->setText(readoutText(LostPackets, "0"));
    } else {
        m_lossDetect = false;
        m_losePktStart->setText(tr("开启"));
        m_readouts[LostPackets]->setText(readoutText(LostPackets, "N/A"));
    }
}

void AHRSDataWidget::on_btn_lose_pkt_reset_clicked() {
    m_lostPackets = 0;
    m_readouts[LostPackets]->setText(readoutText(LostPackets, "0"));
}

void AHRSDataWidget::on_spinBox_lose_pkt_valueChanged(int arg1) {
    m_frameIntervalMs = quint32(arg1);
}

void AHRSDataWidget::on_btn_open_time_sync_detect_clicked() {
    if (m_timeSyncButton->text() == tr("开启")) {
        m_timeSyncDetect = true;
        m_timeSyncButton->setText(tr("关闭"));
    } else {
        m_timeSyncDetect = false;
        m_timeSyncButton->setText(tr("开启"));
        m_readouts[TimeSync]->setText(readoutText(TimeSync, "N/A"));
    }
}

void AHRSDataWidget::on_btn_select_data_rate_clicked() {
    // Parameter 21 is the module's update rate.
    for (int i = 0; i < kRateQueries; ++i) {
        SerialPortManager::instance()->sendLongCommand(6, 0, 0, 21, 0, 0, 0);
        CommonFunctions::delayMs(kRateQueryPauseMs);
    }
}

// ---- recording ----

bool AHRSDataWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_recordIcon && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        onRecordIconPressed();
        return true;
    }
    // A selection changes only by a deliberate click, never by the mouse passing over it.
    if (event->type() == QEvent::MouseMove) {
        for (QComboBox* selector : m_selectors) {
            if (watched == selector)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AHRSDataWidget::onRecordIconPressed() {
    if (!g_dataSeen) {
        UserPrompts::critical(this, tr("错误"), tr("未成功连接设备"));
        return;
    }
    if (g_ahrsRecording)
        stopRecording();
    else
        startRecording();
}

void AHRSDataWidget::stopRecording() {
    if (!UserPrompts::question(this, tr("确认对话框"), tr("请确认是否停止采集数据"))) {
        LOG_DEBUG() << "取消";
        return;
    }
    LOG_DEBUG() << "确定停止";
    g_ahrsRecording = false;
    showRecordIcon(false);
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(4, QVariant(), QVariant());
    LOG_INFO() << "取消保存AHRS数据";
}

void AHRSDataWidget::startRecording() {
    const QString proposed = (m_lastSaveDir.isEmpty() ? QString() : m_lastSaveDir + "/") +
                             g_serialNumberText.get() + "_" +
                             QDateTime::currentDateTime().toString("yyyy-MM-dd_HH-mm-ss");
    const QString path =
        UserPrompts::current().saveFileName(this, tr("保存二进制数据"), proposed, tr("数据格式 (*.dat)"));
    if (path.isEmpty())
        return;
    g_ahrsRecording = true;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(4, path, QVariant());
    showRecordIcon(true);
    m_savePathLabel->setText(tr("数据保存路径: ") + path);
    LOG_INFO() << "AHRS数据保存路径: " + path;
    m_lastSaveDir = path.left(path.lastIndexOf('/'));
    SettingManager::instance().setAhrsDataSavePath(m_lastSaveDir);
}

void AHRSDataWidget::onLinkClosed() {
    showRecordIcon(false);
    // The worker closes the file only while the flag reads clear.
    g_ahrsRecording = false;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(4, QVariant(), QVariant());
}

void AHRSDataWidget::showRecordIcon(bool recording) {
    m_recordIcon->setPixmap(QPixmap(recording ? kRecordingIcon : kIdleIcon));
}
