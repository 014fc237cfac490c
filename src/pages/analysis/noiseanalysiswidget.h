#pragma once

// The noise analysis page: the Allan deviation of a recording's six axes as log-log curves with
// their confidence intervals and the fitted −½, flat and +½ lines, the N, B and K figures with
// units, the recording's sidecar, and exports (allan.csv, a PNG of the curves, Kalibr's
// imu.yaml). The analysis runs away from the window's thread.

#include "core/noisereport.h"

#include <QFutureWatcher>
#include <QWidget>

class QCustomPlot;
class QLabel;
class QPushButton;

class NoiseAnalysisWidget : public QWidget {
    Q_OBJECT
public:
    explicit NoiseAnalysisWidget(QWidget* parent = nullptr);

    // Reads and analyses the recording; the result shows when done (analysisDone).
    void analyseFile(const QString& path);
    const NoiseReport& report() const { return m_report; }
    // Writes allan.csv, allan.png and imu.yaml into dir; false (and the reason shown) on failure.
    bool exportTo(const QString& dir);

Q_SIGNALS:
    void analysisDone(bool ok);

private:
    struct Outcome {
        NoiseReport report;
        QString error;
        QString basis;
    };
    void chooseFile();
    void chooseExportDir();
    void showOutcome();
    void plot(QCustomPlot* plot, int firstAxis);

    QFutureWatcher<Outcome> m_watcher;
    NoiseReport m_report;
    QLabel* m_labelFile = nullptr;
    QLabel* m_labelFigures = nullptr;
    QPushButton* m_buttonOpen = nullptr;
    QPushButton* m_buttonExport = nullptr;
    QCustomPlot* m_plotGyro = nullptr;
    QCustomPlot* m_plotAcc = nullptr;
};
