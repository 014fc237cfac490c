#pragma once

// The page "标定": one of the three bench calibrations of the connected module (gyro bias at rest,
// the accelerometer on its six faces, the mounting level), with a light that shows whether the
// module lies still, the run's progress, the faces done and the one to put up next, the results
// with their intervals, and a write button that stays off until a result is valid; the write
// is checked by measuring again and undone when it did not take. The runs are BenchCalibrator's;
// this page only starts them and shows what they report.

#include "link/benchcalibrator.h"

#include <QDateTime>
#include <QWidget>
#include <optional>

class ModuleFacesView;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;

class CalibrationWidget : public QWidget {
    Q_OBJECT
public:
    explicit CalibrationWidget(QWidget* parent = nullptr);

    bool isRunning() const { return m_running; }

private:
    void startOrStop();
    void writeResult();
    void kindChosen();
    void showWindow(const BenchCalibration& run);
    void showMeasurement();
    void showWrite(const BenchCalibrator::WriteOutcome& outcome);
    void saveRecord();
    void setRunning(bool running);
    BenchCalibration::Kind kind() const;
    qint64 stillMs() const;
    BenchCalibrator makeCalibrator();

    QComboBox* m_kind = nullptr;
    QDoubleSpinBox* m_seconds = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_write = nullptr;
    QLabel* m_light = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_message = nullptr;
    ModuleFacesView* m_faces = nullptr;
    QLabel* m_results = nullptr;
    QLabel* m_verify = nullptr;
    QLabel* m_record = nullptr;

    bool m_running = false;
    bool m_stopRequested = false;
    std::optional<BenchCalibrator::Measurement> m_measurement;
    std::optional<BenchCalibrator::WriteOutcome> m_written;
    QDateTime m_started;
    qint64 m_runStillMs = 0;
};
