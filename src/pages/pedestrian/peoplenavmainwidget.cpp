/*
 * Builds the pedestrian navigation page and feeds each pedestrian record to PedestrianTrack, which
 * the TrackPlottable reads when the plot redraws. Records arrive through
 * slot_display_people_nav_value(); LivePageHelper takes its own messages first and also handles
 * recording and the zoom hold. Redraws are coalesced by a single-shot timer, and auto-ranging is
 * skipped while the user's zoom is held. The clear button resets the track, the view and the start
 * marker, then sends the device its track reset command.
 */
#include "peoplenavmainwidget.h"

#include "core/log.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "trackplottable.h"
#include "widgets/layoutscaler.h"
#include "widgets/userprompts.h"

#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace {
constexpr int kDesignedWidth = 989;
constexpr int kDesignedHeight = 646;
// Records may come at hundreds a second; the track is redrawn at most this often.
constexpr int kReplotIntervalMs = 20;
// Half the side of the start marker square, in track units, so the square is 0.04 wide around the
// origin.
constexpr double kMarkerHalfSize = 0.02;
// The drawing copy's grid, in pixels: fine enough that thinning never shows.
constexpr double kCellPixels = 0.5;
// Sent to the device as raw bytes when the track is cleared.
const QByteArray kTrackReset = QByteArrayLiteral("AT+PDRRESET\r\n");

// Object names and initial texts of the read-outs, top to bottom. Sensor captions stay
// untranslated.
const char* const kReadouts[][2] = {
    {"label_time_ms", "TIME_MS: N/A"}, {"label_roll", "ROLL: N/A"},   {"label_pitch", "PITCH: N/A"},
    {"label_yaw", "YAW: N/A"},         {"label_pos0", "pos[0]: N/A"}, {"label_pos1", "pos[1]: N/A"},
    {"label_pos2", "pos[2]: N/A"},     {"label_accx", "ACCX: N/A"},   {"label_accy", "ACCY: N/A"},
    {"label_accz", "ACCZ: N/A"},       {"label_gyrox", "GYROX: N/A"}, {"label_gyroy", "GYROY: N/A"},
    {"label_gyroz", "GYROZ: N/A"},     {"label_temp", "TEMP: N/A"},   {"label_zupt", "ZUPT: N/A"},
};

QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}
} // namespace

PeopleNavMainWidget::PeopleNavMainWidget(QWidget* parent, const Clock& clock)
    : QWidget(parent), m_track(clock) {
    LivePageHelper::Recording recording;
    recording.workerMessage = WorkerMessage::PedestrianRecording;
    recording.slot = RecordingFiles::PeopleNav;
    recording.confirmStop = false;
    recording.keepDirectory = false;
    // The helper is parented to the page, so Qt deletes it with the page.
    m_helper = new LivePageHelper(this, 1, recording, clock);
    // The form must exist before connectSlotsByName() below, because the clear and save buttons
    // are bound to their on_..._clicked slots through their object names.
    buildForm();

    connect(&m_helper->timers(), &LivePageTimers::autoRangeDue, this, &PeopleNavMainWidget::autoRange);
    connect(m_helper, &LivePageHelper::recordingShown, this, [this](bool recording) {
        m_saveButton->setText(recording ? tr("取消保存") : tr("保存数据文件"));
    });
    // A single-shot timer that drawTrack() starts only when it is idle, so any number of records
    // within 20 ms costs one queued replot.
    m_replotTimer.setSingleShot(true);
    m_replotTimer.setInterval(kReplotIntervalMs);
    connect(&m_replotTimer, &QTimer::timeout, this, [this] { m_plot->replot(QCustomPlot::rpQueuedReplot); });
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            &PeopleNavMainWidget::slot_display_people_nav_value);
    QMetaObject::connectSlotsByName(this);

    // buildForm() has already resized the page to the designed 989 by 646, so the scaler records
    // the layout at that size.
    m_scaler = std::make_unique<LayoutScaler>(this, width(), height());
    m_scaler->setKindMask(LayoutScaler::AllKinds);
    m_scaler->registerWidget(m_plot);
    m_scaler->record();
}

PeopleNavMainWidget::~PeopleNavMainWidget() = default;

// ---- form ----

void PeopleNavMainWidget::buildForm() {
    resize(kDesignedWidth, kDesignedHeight);

    auto* left = new QWidget(this);
    left->setObjectName("widget_left_customLayout");
    // Fixed geometry from the designed size; the scaler scales it when the page is resized.
    left->setGeometry(5, 5, 260, 636);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildNumbers(left));

    m_rotationLabel = new QLabel(tr("旋转角度: N/A"), left);
    m_rotationLabel->setObjectName("label");
    column->addWidget(m_rotationLabel);
    auto* clear = new QPushButton(tr("清空轨迹"), left);
    clear->setObjectName("btn_clear_track");
    column->addWidget(clear);
    m_saveButton = new QPushButton(tr("保存数据文件"), left);
    m_saveButton->setObjectName("btn_save_data");
    column->addWidget(m_saveButton);
    column->addStretch(1);

    buildPlot();
}

QWidget* PeopleNavMainWidget::buildNumbers(QWidget* parent) {
    auto* group = new QGroupBox(tr("数据显示"), parent);
    group->setObjectName("groupBox_customLayout");
    auto* column = new QVBoxLayout(group);
    for (const auto& readout : kReadouts) {
        auto* label = new QLabel(readout[1], group);
        label->setObjectName(readout[0]);
        column->addWidget(label);
        // The object name is also the key that refreshNumbers() uses to find the label.
        m_labels.insert(readout[0], label);
    }
    return group;
}

void PeopleNavMainWidget::buildPlot() {
    m_plot = new QCustomPlot(this);
    m_plot->setObjectName("custom_plot");
    m_plot->setGeometry(275, 5, 709, 636);
    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectAxes | QCP::iSelectLegend |
                            QCP::iSelectPlottables);
    // The track draws from a picture of its own; plain lines and one paint buffer keep the rest
    // of a redraw cheap.
    m_plot->setNotAntialiasedElements(QCP::aeAll);
    m_plot->setPlottingHint(QCP::phFastPolylines, true);
    m_plot->setPlottingHint(QCP::phImmediateRefresh, false);
    // With a logical overlay layer, selecting on the plot does not trigger a full redraw of the
    // other layers.
    m_plot->layer("overlay")->setMode(QCPLayer::lmLogical);
    m_plot->xAxis->setRange(-1, 1);
    m_plot->yAxis->setRange(-1, 1);

    // The plottable reads m_track by reference on each draw, so every change to the track appears
    // at the next replot.
    auto* track = new TrackPlottable(m_plot->xAxis, m_plot->yAxis, m_track);
    track->setPen(QPen(Qt::green, 3));
    m_startMarker = new QCPItemRect(m_plot);
    m_startMarker->setPen(QPen(Qt::red));
    m_startMarker->setBrush(QBrush(Qt::red));
    placeStartMarker();

    connect(m_plot, &QCustomPlot::mouseWheel, this, &PeopleNavMainWidget::slot_on_mouse_wheel);
    connect(m_plot, &QCustomPlot::mousePress, this, &PeopleNavMainWidget::slot_on_mouse_press);
}

void PeopleNavMainWidget::placeStartMarker() {
    // The top-left corner takes the positive y value, because y grows upward on the plot.
    m_startMarker->topLeft->setCoords(-kMarkerHalfSize, kMarkerHalfSize);
    m_startMarker->bottomRight->setCoords(kMarkerHalfSize, -kMarkerHalfSize);
}

void PeopleNavMainWidget::resizeEvent(QResizeEvent* event) {
    // The scaler runs before the base handler; the layouts are then invalidated so they place
    // their children again from the scaled sizes.
    m_scaler->rescale();
    QWidget::resizeEvent(event);
    // The scaler moved laid-out children along with everything else; their layouts place
    // them again at the next pass.
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
}

// ---- records ----

void PeopleNavMainWidget::slot_display_people_nav_value(int id, QVariant var1, QVariant var2) {
    // Messages the helper takes, and any that are not pedestrian records, stop here.
    if (m_helper->takeMessage(id, var1, var2) || id != PageMessage::PedestrianRecord)
        return;
    const PedestrianTrack::Update update = m_track.take(var1.value<PeopleNavPayload>());
    // The helper is told of every record, including those ignored in the quiet second after a
    // reset.
    m_helper->recordTaken();
    if (update.ignored) {
        LOG_DEBUG() << m_track.record().pos[0] << " " << m_track.record().pos[1];
        return;
    }
    if (update.refreshNumbers)
        refreshNumbers();
    drawTrack();
}

void PeopleNavMainWidget::refreshNumbers() {
    const PeopleNavPayload& p = m_track.record();
    const auto show = [this](const char* name, const QString& text) { m_labels.value(name)->setText(text); };
    show("label_time_ms", "TIME_MS: " + QString::number(p.timeMs));
    // The angles come in hundredths, so 1234 shows as 12.340.
    show("label_roll", "ROLL：" + fixed(p.roll100 / 100.0, 3));
    show("label_pitch", "PITCH：" + fixed(p.pitch100 / 100.0, 3));
    show("label_yaw", "YAW：" + fixed(p.yaw100 / 100.0, 3));
    show("label_pos0", "pos[0]: " + fixed(p.pos[0], 3));
    show("label_pos1", "pos[1]: " + fixed(p.pos[1], 3));
    show("label_pos2", "pos[2]: " + fixed(p.pos[2], 3));
    show("label_accx", "ACCX：" + fixed(p.acc[0], 3));
    show("label_accy", "ACCY：" + fixed(p.acc[1], 3));
    show("label_accz", "ACCZ：" + fixed(p.acc[2], 3));
    show("label_gyrox", "GYROX：" + fixed(p.gyro[0], 3));
    show("label_gyroy", "GYROY：" + fixed(p.gyro[1], 3));
    show("label_gyroz", "GYROZ：" + fixed(p.gyro[2], 3));
    show("label_temp", "TEMP：" + fixed(p.temperature, 2));
    show("label_zupt", "ZUPT: " + QString::number(p.zupt));
}

void PeopleNavMainWidget::drawTrack() {
    const QRect area = m_plot->axisRect()->rect();
    // Before the plot has been laid out its axis rect is empty, and the grid is left unchanged.
    if (area.width() > 0 && area.height() > 0) {
        // Track units per pixel, taking the finer of the two axes. For example, a span of 2 over
        // 700 px gives 0.00286, against 2 over 630 px giving 0.00317. The cell is then half of
        // 0.00286, about 0.00143.
        const double pixel =
            qMin(m_plot->xAxis->range().size() / area.width(), m_plot->yAxis->range().size() / area.height());
        m_track.setCellSize(kCellPixels * pixel);
    }
    if (!m_replotTimer.isActive())
        m_replotTimer.start();
}

// ---- zoom ----

void PeopleNavMainWidget::autoRange() {
    // While the user's zoom on plot 0 is held, the view is left where the user put it.
    if (m_helper->timers().held(0))
        return;
    const QCPRange x = m_plot->xAxis->range();
    const QCPRange y = m_plot->yAxis->range();
    // Only visible plottables are fitted, and the track reports its range from the track bounds. A
    // replot is queued only when a range actually changed.
    m_plot->rescaleAxes(true);
    if (m_plot->xAxis->range() != x || m_plot->yAxis->range() != y)
        m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void PeopleNavMainWidget::slot_on_mouse_wheel(QWheelEvent*) {
    // A wheel or press starts the zoom hold that makes autoRange() skip.
    m_helper->timers().noteUserZoom(0, ZoomHold::Input::Wheel);
    LOG_DEBUG() << "滚轮事件触发了";
}

void PeopleNavMainWidget::slot_on_mouse_press(QMouseEvent*) {
    m_helper->timers().noteUserZoom(0, ZoomHold::Input::Press);
    LOG_DEBUG() << "鼠标点击事件触发了" << QDateTime::currentDateTime().toString("hh:mm:ss.zzz");
}

// ---- track reset and recording ----

void PeopleNavMainWidget::on_btn_clear_track_clicked() {
    // With no data seen on the link, no reset command is sent and the track is kept.
    if (!SerialPortManager::instance()->servedLink()->dataSeen) {
        UserPrompts::critical(this, tr("错误"), tr("未成功连接设备"));
        return;
    }
    m_rotationLabel->clear();
    // This starts the quiet second, during which the device's records of the old track are only
    // logged.
    m_track.reset();
    m_plot->xAxis->setRange(-1, 1);
    m_plot->yAxis->setRange(-1, 1);
    placeStartMarker();
    // The emptied drawing copy has a new generation, so the next draw paints the picture again
    // from scratch.
    drawTrack();
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::SendBytes, kTrackReset,
                                                                     QVariant());
}

void PeopleNavMainWidget::on_btn_save_data_clicked() {
    // The save button's text follows the helper's recordingShown signal, not this click.
    m_helper->toggleRecording();
}
