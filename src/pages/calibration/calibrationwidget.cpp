/*
 * Builds the calibration page and runs each calibration from the button handlers. startOrStop
 * clears the last outcome, marks the page running, asks a fresh BenchCalibrator for a measurement
 * of the chosen kind and still time, shows it, and saves a record unless the run was stopped. The
 * calibrator reports back through callbacks: one sets the message line, the other hands over the
 * current run so showWindow can update the light, progress and faces. writeResult reuses the last
 * measurement and its still time to write and verify, then saves again. m_measurement, m_written,
 * m_started and m_runStillMs carry one run's state between these steps.
 */
#include "calibrationwidget.h"

#include "modulefacesview.h"

#include "link/calibrationrecord.h"
#include "link/serialportmanager.h"
#include "widgets/userprompts.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Pairs a combo title, marked for translation only, with the kind it selects; the combo index is
// the array index.
struct KindEntry {
    const char* title;
    BenchCalibration::Kind kind;
};
// Array order is the combo's item order, and kind() and kindChosen clamp indexes to 0..2, so there
// must be three entries.
const KindEntry kCalibrationKinds[] = {
    {QT_TRANSLATE_NOOP("CalibrationWidget", "陀螺零偏（静置）"), BenchCalibration::Kind::Gyro},
    {QT_TRANSLATE_NOOP("CalibrationWidget", "加速度计六面"), BenchCalibration::Kind::Accel},
    {QT_TRANSLATE_NOOP("CalibrationWidget", "安装水平"), BenchCalibration::Kind::Level}};

// Style for the status light: white text on the given colour, grey "#9e9e9e" before a run, green
// for still and red for moving in showWindow.
QString lightStyle(const char* colour) {
    return QStringLiteral("QLabel { color: white; background: %1; border-radius: 6px; padding: 4px 10px; }")
        .arg(QLatin1String(colour));
}

} // namespace

CalibrationWidget::CalibrationWidget(QWidget* parent) : QWidget(parent) {
    m_kind = new QComboBox(this);
    m_kind->setObjectName("comboKind");
    // The titles are translated here, since QT_TRANSLATE_NOOP only marked them.
    for (const KindEntry& k : kCalibrationKinds)
        m_kind->addItem(tr(k.title));
    m_seconds = new QDoubleSpinBox(this);
    m_seconds->setObjectName("spinSeconds");
    // Still time runs from 0.1 s to one hour with one decimal; stillMs turns 2.5 into 2500 ms.
    m_seconds->setRange(0.1, 3600);
    m_seconds->setDecimals(1);
    m_seconds->setSuffix(tr(" 秒"));
    m_start = new QPushButton(tr("开始标定"), this);
    m_start->setObjectName("btnStart");
    m_light = new QLabel(tr("未开始"), this);
    m_light->setObjectName("labelLight");
    m_light->setStyleSheet(lightStyle("#9e9e9e"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progressBar");
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_message = new QLabel(tr("选择标定项目，将模块放稳后点击“开始标定”"), this);
    m_message->setObjectName("labelMessage");
    QFont big = m_message->font();
    big.setPointSize(big.pointSize() + 4);
    m_message->setFont(big);
    m_faces = new ModuleFacesView(this);
    m_faces->setObjectName("facesView");
    m_results = new QLabel(this);
    m_results->setObjectName("labelResults");
    m_results->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_results->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_results->setWordWrap(true);
    m_write = new QPushButton(tr("写入模块并验证"), this);
    m_write->setObjectName("btnWrite");
    m_write->setEnabled(false);
    m_verify = new QLabel(this);
    m_verify->setObjectName("labelVerify");
    m_verify->setWordWrap(true);
    m_record = new QLabel(this);
    m_record->setObjectName("labelRecord");
    m_record->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_record->setWordWrap(true);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("标定项目："), this));
    controls->addWidget(m_kind);
    controls->addWidget(new QLabel(tr("静置时间："), this));
    controls->addWidget(m_seconds);
    controls->addWidget(m_start);
    controls->addStretch();
    controls->addWidget(m_light);
    auto* outcome = new QVBoxLayout;
    outcome->addWidget(m_write, 0, Qt::AlignLeft);
    outcome->addWidget(m_results);
    outcome->addWidget(m_verify);
    outcome->addWidget(m_record);
    outcome->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_faces, 1);
    middle->addLayout(outcome, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(m_progress);
    layout->addWidget(m_message);
    layout->addLayout(middle, 1);

    connect(m_start, &QPushButton::clicked, this, &CalibrationWidget::startOrStop);
    connect(m_write, &QPushButton::clicked, this, &CalibrationWidget::writeResult);
    connect(m_kind, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CalibrationWidget::kindChosen);
    // Called once by hand so the still time and the face view match the first kind before any user
    // change.
    kindChosen();
}

BenchCalibration::Kind CalibrationWidget::kind() const {
    // qBound keeps an index of -1, as from an empty combo, on the first entry, Gyro.
    return kCalibrationKinds[qBound(0, m_kind->currentIndex(), 2)].kind;
}

qint64 CalibrationWidget::stillMs() const {
    return qint64(m_seconds->value() * 1000);
}

// Switching kind drops the previous measurement and write, so a result of one kind can't be
// written under another; the still time resets to the kind's default, converted from ms to
// seconds.
void CalibrationWidget::kindChosen() {
    m_seconds->setValue(
        BenchCalibration::defaultStillMs(kCalibrationKinds[qBound(0, m_kind->currentIndex(), 2)].kind) /
        1000.0);
    m_faces->setVisible(kind() == BenchCalibration::Kind::Accel);
    // All faces cleared and none marked next.
    m_faces->setFaces(QVector<bool>(BenchCalibration::FaceCount, false), std::nullopt);
    m_measurement.reset();
    m_written.reset();
    m_results->clear();
    m_verify->clear();
    m_write->setEnabled(false);
}

BenchCalibrator CalibrationWidget::makeCalibrator() {
    // The first lambda lets the calibrator read the stop flag; the pair reports message text and
    // each run update.
    return BenchCalibrator([this] { return m_stopRequested; },
                           {[this](const QString& text) { m_message->setText(text); },
                            [this](const BenchCalibration& run) { showWindow(run); }});
}

void CalibrationWidget::setRunning(bool running) {
    m_running = running;
    // Cleared on entering and leaving a run, so a stop request never carries over to the next run.
    m_stopRequested = false;
    m_start->setText(running ? tr("停止") : tr("开始标定"));
    m_kind->setEnabled(!running);
    m_seconds->setEnabled(!running);
    // Write is on only when idle with a successful measurement not yet written; once m_written is
    // set the same result can't be written again without a new run.
    m_write->setEnabled(!running && m_measurement && m_measurement->ok && !m_written);
}

void CalibrationWidget::startOrStop() {
    // A click during a run only sets the flag the calibrator reads; the running call ends on its
    // own.
    if (m_running) {
        m_stopRequested = true;
        return;
    }
    // Refuses to start while the served link has seen no data.
    if (!SerialPortManager::instance()->servedLink()->dataSeen) {
        UserPrompts::critical(this, tr("错误"), tr("未成功连接设备"));
        return;
    }
    // Clears everything from the previous run, record line included, before stamping the start
    // time the record uses.
    m_measurement.reset();
    m_written.reset();
    m_results->clear();
    m_verify->clear();
    m_record->clear();
    m_progress->setValue(0);
    m_started = QDateTime::currentDateTime();
    m_runStillMs = stillMs();
    setRunning(true);
    BenchCalibrator calibrator = makeCalibrator();
    // Returns once the run ends, whether it succeeded, failed or was stopped; m_measurement is set
    // afterwards, which showMeasurement and saveRecord dereference.
    m_measurement = calibrator.measure(kind(), m_runStillMs);
    showMeasurement();
    setRunning(false);
    // A stopped run is shown but not recorded.
    if (!m_measurement->stopped)
        saveRecord();
}

void CalibrationWidget::writeResult() {
    // Ignores a click without a successful measurement or while a run is in progress.
    if (!m_measurement || !m_measurement->ok || m_running)
        return;
    setRunning(true);
    m_write->setEnabled(false);
    m_verify->setText(tr("正在写入并验证…"));
    BenchCalibrator calibrator = makeCalibrator();
    // Uses the still time of the measured run, not the spin box, which may have changed since.
    m_written = calibrator.writeAndVerify(m_measurement->result, m_runStillMs);
    showWrite(*m_written);
    setRunning(false);
    // Saves again so the record also holds the write outcome.
    saveRecord();
}

void CalibrationWidget::showWindow(const BenchCalibration& run) {
    const std::optional<bool> still = run.lastWindowStill();
    // The light changes only when the run judges its last window; otherwise it keeps its state.
    if (still) {
        m_light->setText(*still ? tr("静止") : tr("运动"));
        m_light->setStyleSheet(lightStyle(*still ? "#2e7d32" : "#c62828"));
    }
    m_progress->setValue(run.percent());
    // The check after a write measures at rest: the faces keep what the run took.
    if (run.result().kind != BenchCalibration::Kind::Accel)
        return;
    const std::optional<BenchCalibration::Face> next = run.nextFace();
    // The next face's enum becomes its index for the view; no next face means none is highlighted.
    m_faces->setFaces(run.facesDone(), next ? std::optional<int>(int(*next)) : std::nullopt);
}

void CalibrationWidget::showMeasurement() {
    const BenchCalibrator::Measurement& m = *m_measurement;
    QStringList lines;
    for (const BenchCalibration::Channel& c : m.result.channels) {
        // Name left-aligned in 9 columns (negative width), value and interval with 5 decimals,
        // deviation with 3 significant digits, then unit and sample count.
        lines << QStringLiteral("%1 = %2 ± %3 %4   (σ %5, n %6)")
                     .arg(c.name, -9)
                     .arg(c.value, 0, 'f', 5)
                     .arg(c.interval, 0, 'f', 5)
                     .arg(c.unit)
                     .arg(c.deviation, 0, 'g', 3)
                     .arg(c.count);
    }
    // Scale factors and fit residual appear only for a successful accelerometer run.
    if (m.ok && m.result.kind == BenchCalibration::Kind::Accel) {
        lines << tr("标度因数 %1  %2  %3")
                     .arg(m.result.scale[0], 0, 'f', 5)
                     .arg(m.result.scale[1], 0, 'f', 5)
                     .arg(m.result.scale[2], 0, 'f', 5)
              << tr("拟合残差 %1 g").arg(m.result.residual, 0, 'f', 5);
    }
    m_results->setText(lines.join('\n'));
    if (m.ok) {
        // Forced to 100 on success; a failure keeps the last reported percent.
        m_progress->setValue(100);
        m_message->setText(tr("测量完成，可以写入模块"));
    } else {
        m_message->setText(tr("标定失败：%1").arg(m.failure));
    }
}

void CalibrationWidget::showWrite(const BenchCalibrator::WriteOutcome& outcome) {
    QStringList lines;
    for (const BenchCalibration::VerifyRow& row : outcome.verification.rows) {
        lines << tr("%1：期望 %2，实测 %3，容限 %4 %5")
                     .arg(row.name)
                     .arg(row.expected, 0, 'f', 5)
                     .arg(row.measured, 0, 'f', 5)
                     .arg(row.tolerance, 0, 'f', 5)
                     .arg(row.passed ? tr("通过") : tr("未通过"));
    }
    // The outcome's own text follows the rows and also becomes the main message.
    lines << outcome.text;
    m_verify->setText(lines.join('\n'));
    m_message->setText(outcome.text);
}

void CalibrationWidget::saveRecord() {
    QString error;
    // Returns the saved path, or empty with the reason in error; m_written may be empty for a
    // record of a measurement only.
    const QString path = CalibrationRecord::save(CalibrationRecord::defaultDirectory(),
                                                 SerialPortManager::instance()->servedLink()->serialNumber(),
                                                 m_started, m_runStillMs, *m_measurement, m_written, &error);
    m_record->setText(path.isEmpty() ? tr("标定记录未能保存：%1").arg(error) : tr("标定记录：%1").arg(path));
}
