/*
 * Shows the module's attitude on a compass and an attitude indicator, and ten readings in a label
 * grid, all fed by AHRS records from the receive manager. The form is laid out at a fixed design
 * size. A LayoutScaler records that geometry once and rescales it on each resize. Each record
 * updates the instruments and the labels at their own intervals, both measured from the last label
 * refresh.
 */
#include "instrumentwidget.h"

#include "qadi.h"
#include "qcompass.h"

#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "widgets/layoutscaler.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>

namespace {
constexpr int kDesignedWidth = 989;
constexpr int kDesignedHeight = 646;
constexpr double kInstrumentInterval = 0.03; // s
constexpr double kLabelInterval = 0.2;       // s

// One label's object name, its text before the first record, the caption put before each value,
// and its cell in the grid.
struct LabelLayout {
    const char* objectName;
    const char* initialText;
    const char* caption;
    int row;
    int column;
};

// Sensor captions, not language: they stay untranslated. In reading order: AccX, AccY, AccZ, GyroX, GyroY,
// GyroZ, Roll, Pitch, Yaw, Temp.
const LabelLayout kLabels[] = {
    {"label_1011", "ACCX:  N/A", "ACCX：", 0, 0},   {"label_1014", "ACCY:  N/A", "ACCY：", 1, 0},
    {"label_1018", "ACCZ:  N/A", "ACCZ：", 2, 0},   {"label_1012", "GYROX:  N/A", "GYROX：", 0, 1},
    {"label_1015", "GYROY:  N/A", "GYROY：", 1, 1}, {"label_1019", "GYROZ  :N/A", "GYROZ：", 2, 1},
    {"label_1013", "ROLL:  N/A", "ROLL：", 0, 2},   {"label_1016", "PITCH:  N/A", "PITCH：", 1, 2},
    {"label_1020", "YAW:  N/A", "YAW：", 2, 2},     {"label_1021", "TEMP:  N/A", "TEMP：", 3, 1},
};
} // namespace

InstrumentWidget::InstrumentWidget(QWidget* parent) : QWidget(parent) {
    buildForm();
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
            &InstrumentWidget::slot_display_ahrs_value);
    // The scaler is made after buildForm, so it records the design size and the children already
    // placed.
    m_scaler = std::make_unique<LayoutScaler>(this, width(), height());
    m_scaler->setKindMask(LayoutScaler::AllKinds);
    m_scaler->registerWidget(m_compass);
    m_scaler->registerWidget(m_adi);
    m_scaler->record();
}

InstrumentWidget::~InstrumentWidget() = default;

void InstrumentWidget::buildForm() {
    resize(kDesignedWidth, kDesignedHeight);
    m_compass = new QCompass(this);
    m_compass->setObjectName("widgetHSI");
    m_compass->setGeometry(180, 70, 300, 300);
    m_adi = new QADI(this);
    m_adi->setObjectName("widgetPFD");
    m_adi->setGeometry(510, 70, 300, 300);

    m_labelArea = new QWidget(this);
    m_labelArea->setObjectName("widget_customLayout");
    m_labelArea->setGeometry(240, 400, 511, 161);
    auto* grid = new QGridLayout(m_labelArea);
    // Each label goes to its own grid cell: acceleration in column 0, angular rate in column 1,
    // angles in column 2, and temperature in row 3 below angular rate.
    for (int i = 0; i < ReadingCount; ++i) {
        auto* label = new QLabel(QString(kLabels[i].initialText), m_labelArea);
        label->setObjectName(kLabels[i].objectName);
        QFont font = label->font();
        font.setPointSize(10);
        label->setFont(font);
        grid->addWidget(label, kLabels[i].row, kLabels[i].column);
        m_labels[i] = label;
    }
}

void InstrumentWidget::resizeEvent(QResizeEvent* event) {
    // The scaler moves and sizes the children first; then the base handler runs.
    m_scaler->rescale();
    QWidget::resizeEvent(event);
    // The scaler moved the grid's labels with everything else; the grid places them again.
    m_labelArea->layout()->invalidate();
}

void InstrumentWidget::slot_display_ahrs_value(int id, QVariant var1, QVariant) {
    // Other page messages share this signal; only AHRS records are handled here.
    if (id != PageMessage::AhrsRecord)
        return;
    const AhrsData record = var1.value<AhrsData>();
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    // Both checks measure from m_lastLabelRefresh, which only the label branch moves. After a
    // label refresh, the instruments update on any record more than 30 ms later, and the labels
    // wait until more than 200 ms have passed.
    if (now - m_lastLabelRefresh > kInstrumentInterval) {
        m_adi->setRoll(record.roll);
        m_adi->setPitch(record.pitch);
        m_compass->setYaw(record.yaw);
    }
    if (now - m_lastLabelRefresh > kLabelInterval) {
        // Same order as Reading and kLabels, so index i picks the value, the label and its caption
        // alike.
        const float values[ReadingCount] = {record.accX,  record.accY,       record.accZ, record.gyroX,
                                            record.gyroY, record.gyroZ,      record.roll, record.pitch,
                                            record.yaw,   record.Temperature};
        for (int i = 0; i < ReadingCount; ++i)
            m_labels[i]->setText(QString(kLabels[i].caption) + QString::number(values[i], 'f', 3));
        m_lastLabelRefresh = now;
    }
}
