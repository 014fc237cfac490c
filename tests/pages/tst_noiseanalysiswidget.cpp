// The noise analysis page on real recordings: curves and fitted lines drawn per axis, the
// figures shown, the exports written; a file without measurements is reported, not drawn.

#include "core/frames.h"
#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "pages/analysis/noiseanalysiswidget.h"
#include "support/promptrecorder.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <qcustomplot.h>
#include <random>

// Writes a recording of 20000 AHRS frames, 5000 µs apart, with seeded normal noise on every gyro
// and accelerometer axis. It hands the file to a page and waits for the page's analysisDone
// signal, whose first argument says whether the analysis succeeded. On success the test checks
// each plot's graph count against the report's per-axis fits, the legend placement, the figure
// labels and the files an export writes. A file holding only a version frame must fail with one
// prompt naming it and a disabled export button. PromptRecorder captures every prompt.
class TstNoiseAnalysisWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void drawsAndExportsTheAnalysis();
    void reportsAFileWithoutMeasurements();
};

void TstNoiseAnalysisWidget::drawsAndExportsTheAnalysis() {
    QTemporaryDir dir;
    QFile file(dir.filePath("noise.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The fixed seed gives the same noise on each run, so the fitted lines that set the graph
    // count come out the same.
    std::mt19937 rng(4);
    std::normal_distribution<float> normal;
    for (quint32 i = 0; i < 20000; ++i) {
        AhrsData r;
        // Stamps 5000 µs apart make 200 Hz, so the 20000 frames span the 100 s the figure check
        // below relies on.
        r.time_us = i * 5000;
        r.gyroX = 0.1f * normal(rng), r.gyroY = 0.1f * normal(rng), r.gyroZ = 0.1f * normal(rng);
        // accZ carries a constant 1 under its noise, while the other five axes are zero-mean.
        r.accX = 0.001f * normal(rng), r.accY = 0.001f * normal(rng), r.accZ = 1 + 0.001f * normal(rng);
        file.write(frames::buildDeviceFrame(DeviceMessage::AhrsData,
                                            QByteArray(reinterpret_cast<const char*>(&r), sizeof r)));
    }
    file.close();

    PromptRecorder prompts;
    auto* page = new NoiseAnalysisWidget;
    QScopedPointer<NoiseAnalysisWidget> owner(page);
    page->show();
    QSignalSpy done(page, &NoiseAnalysisWidget::analysisDone);
    page->analyseFile(file.fileName());
    QVERIFY(done.wait(20000));
    QCOMPARE(done.first().first().toBool(), true);
    // first is the first axis of each plot: axes 0 to 2 belong to the gyro plot and 3 to 5 to the
    // accelerometer plot.
    for (int first : {0, 3}) {
        auto* plot = page->findChild<QCustomPlot*>(first == 0 ? "plotAllanGyro" : "plotAllanAcc");
        // Per axis: the curve, and the N, B and K lines where the recording determines them.
        int expected = 0;
        for (int axis = first; axis < first + 3; ++axis) {
            const NoiseFit& fit = page->report().fit(axis);
            expected += 1 + fit.nDetermined + fit.bDetermined + fit.kDetermined;
        }
        QCOMPARE(plot->graphCount(), expected);
        // Graph 0 is the first axis's curve, so it holds as many points as the report's curve for
        // that axis.
        QCOMPARE(plot->graph(0)->dataCount(), int(page->report().curve(first).size()));
        // The legend sits beside the axes, never over the curves' long-τ end.
        QVERIFY(plot->legend->visible());
        QVERIFY(!plot->axisRect()->rect().intersects(plot->legend->outerRect()));
    }
    const QString figures = page->findChild<QLabel*>("labelAnalysisFigures")->text();
    QVERIFY2(figures.contains("gyro_x: N=") && figures.contains("acc_z: N="), qPrintable(figures));
    // 100 s of white noise shows no floor and no +½ slope: said so, not drawn, not 0.
    QVERIFY2(figures.contains("K=未确定") && figures.contains("警告："), qPrintable(figures));
    // The file label must report the 20000 frames written.
    QVERIFY(page->findChild<QLabel*>("labelAnalysisFile")->text().contains("20000"));

    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    QVERIFY(page->exportTo(out));
    QFile csv(out + "/allan.csv");
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The exported CSV must equal, byte for byte, what the report produces.
    QCOMPARE(csv.readAll(), page->report().allanCsv());
    QVERIFY(QFile::exists(out + "/imu.yaml"));
    QVERIFY(!QImage(out + "/allan.png").isNull());
    // The success path raises no prompt.
    QVERIFY(prompts.messages.isEmpty());
}

void TstNoiseAnalysisWidget::reportsAFileWithoutMeasurements() {
    QTemporaryDir dir;
    QFile file(dir.filePath("empty.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file's only frame is a version frame, so it parses but holds no AHRS measurement.
    file.write(frames::buildDeviceFrame(DeviceMessage::Version, QByteArray(78, '\0')));
    file.close();
    PromptRecorder prompts;
    NoiseAnalysisWidget* page = new NoiseAnalysisWidget;
    QScopedPointer<NoiseAnalysisWidget> owner(page);
    QSignalSpy done(page, &NoiseAnalysisWidget::analysisDone);
    page->analyseFile(file.fileName());
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().first().toBool(), false);
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(prompts.messages[0].text.contains("empty.dat"));
    // With no analysis there is nothing to export, so the button stays disabled.
    QVERIFY(!page->findChild<QPushButton*>("buttonAnalysisExport")->isEnabled());
}

QTEST_MAIN(TstNoiseAnalysisWidget)
#include "tst_noiseanalysiswidget.moc"
