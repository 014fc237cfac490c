/*
 * Computes and shows the Allan deviation of a recording, and exports the result. A file choice
 * leads to analyseFile(), which reads and analyses the file on a thread-pool thread and returns
 * everything in an Outcome. The watcher's finished signal calls showOutcome() back on the widget's
 * thread. It stores the report in m_report, fills the labels and draws both plots. exportTo()
 * writes from m_report, so export is only enabled after a successful analysis. While an analysis
 * runs, both buttons are disabled and further calls are ignored.
 */
#include "noiseanalysiswidget.h"

#include "core/recordingsidecar.h"
#include "core/settingmanager.h"
#include "widgets/userprompts.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QtConcurrent>
#include <cmath>
#include <qcustomplot.h>

namespace {

// Indexed by the axis offset within a plot: x, y, z. Each axis therefore has the same colour in
// both plots, for its curve and for its fit lines, with lighter error bars.
const QColor kAxisColours[3] = {QColor(220, 50, 47), QColor(38, 139, 34), QColor(38, 90, 210)};

} // namespace

NoiseAnalysisWidget::NoiseAnalysisWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 760);
    m_buttonOpen = new QPushButton(tr("打开记录"), this);
    m_buttonOpen->setObjectName("buttonAnalysisOpen");
    m_buttonExport = new QPushButton(tr("导出 CSV/PNG/YAML"), this);
    m_buttonExport->setObjectName("buttonAnalysisExport");
    // Stays disabled until showOutcome has a report for exportTo to write.
    m_buttonExport->setEnabled(false);
    m_labelFile = new QLabel(tr("打开一个 .dat 记录文件，计算各轴的 Allan 方差"), this);
    m_labelFile->setObjectName("labelAnalysisFile");
    m_labelFile->setWordWrap(true);
    m_labelFigures = new QLabel(this);
    m_labelFigures->setObjectName("labelAnalysisFigures");
    m_labelFigures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_plotGyro = new QCustomPlot(this);
    m_plotGyro->setObjectName("plotAllanGyro");
    m_plotAcc = new QCustomPlot(this);
    m_plotAcc->setObjectName("plotAllanAcc");
    for (QCustomPlot* p : {m_plotGyro, m_plotAcc}) {
        p->setMinimumHeight(220);
        for (QCPAxis* axis : {p->xAxis, p->yAxis}) {
            axis->setScaleType(QCPAxis::stLogarithmic);
            axis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
            // With "eb" format and precision 0, the log-axis tick labels print as bare powers of
            // ten.
            axis->setNumberFormat("eb");
            axis->setNumberPrecision(0);
            axis->grid()->setSubGridVisible(true);
        }
        p->xAxis->setLabel(tr("τ (s)"));
        p->legend->setVisible(true);
        p->legend->setFont(QFont(font().family(), 8));
        // The legend gets a column of its own right of the axes: inside, it would cover the
        // curves' long-τ end, where the +½ slope and the minimum show.
        p->axisRect()->insetLayout()->take(p->legend);
        p->plotLayout()->addElement(0, 1, p->legend);
        // The near-zero stretch lets the legend column keep only its minimum width, and the axis
        // rect takes the rest.
        p->plotLayout()->setColumnStretchFactor(1, 0.001);
    }
    m_plotGyro->yAxis->setLabel(tr("陀螺 Allan 偏差 (°/s)"));
    m_plotAcc->yAxis->setLabel(tr("加速度计 Allan 偏差 (g)"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_buttonOpen, 0, 0);
    grid->addWidget(m_buttonExport, 0, 1);
    grid->addWidget(m_labelFile, 0, 2);
    grid->addWidget(m_plotGyro, 1, 0, 1, 3);
    grid->addWidget(m_plotAcc, 2, 0, 1, 3);
    grid->addWidget(m_labelFigures, 3, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(2, 1);

    connect(m_buttonOpen, &QPushButton::clicked, this, &NoiseAnalysisWidget::chooseFile);
    connect(m_buttonExport, &QPushButton::clicked, this, &NoiseAnalysisWidget::chooseExportDir);
    connect(&m_watcher, &QFutureWatcher<Outcome>::finished, this, &NoiseAnalysisWidget::showOutcome);
}

void NoiseAnalysisWidget::chooseFile() {
    const QString path = UserPrompts::current().openFileName(this, tr("打开数据文件"),
                                                             SettingManager::instance().ahrsDataSavePath(),
                                                             tr("数据格式 (*.dat *.asc)"));
    if (path.isEmpty())
        return;
    SettingManager::instance().setAhrsDataSavePath(QFileInfo(path).absolutePath());
    analyseFile(path);
}

void NoiseAnalysisWidget::analyseFile(const QString& path) {
    // A call during a running analysis is ignored, not queued. analyseFile is public, so the
    // disabled buttons alone don't block it.
    if (m_watcher.isRunning())
        return;
    m_buttonOpen->setEnabled(false);
    m_buttonExport->setEnabled(false);
    m_labelFile->setText(tr("正在分析：%1 ...").arg(path));
    // The lambda captures path by value and touches no widget member. It builds every string
    // itself through the class's translation context, because it runs off the widget's thread.
    m_watcher.setFuture(QtConcurrent::run([path] {
        Outcome outcome;
        ImuSeries series;
        if (!ImuSeries::readRecording(path, &series, &outcome.error))
            return outcome;
        outcome.report = NoiseReport::analyse(series);
        // A zero sample count means the time stamps gave no sampling period, so no curves exist to
        // show.
        if (outcome.report.samples() == 0) {
            outcome.error =
                QCoreApplication::translate("NoiseAnalysisWidget", "时间戳无法给出采样周期：%1").arg(path);
            return outcome;
        }
        outcome.basis = QCoreApplication::translate("NoiseAnalysisWidget",
                                                    "%1：%2 个样本，%3 s，采样周期 %4 s，丢样 %5 处，%6 段")
                            .arg(path)
                            .arg(series.size())
                            .arg(series.durationSeconds(), 0, 'f', 1)
                            .arg(outcome.report.tau0(), 0, 'g', 6)
                            .arg(series.gapCount())
                            .arg(series.segmentCount());
        RecordingSidecar sidecar;
        QString ignored;
        // The sidecar is optional: if it can't be read, its error is dropped and the basis text
        // goes without it.
        if (RecordingSidecar::read(path, &sidecar, &ignored))
            outcome.basis += "\n" + sidecar.describe().join("  ");
        return outcome;
    }));
}

void NoiseAnalysisWidget::showOutcome() {
    // On error the previous m_report stays, but export remains disabled since analyseFile turned
    // it off. Only the open button comes back.
    const Outcome outcome = m_watcher.result();
    m_buttonOpen->setEnabled(true);
    if (!outcome.error.isEmpty()) {
        m_labelFile->setText(outcome.error);
        UserPrompts::warning(this, tr("提示"), outcome.error);
        Q_EMIT analysisDone(false);
        return;
    }
    m_report = outcome.report;
    m_labelFile->setText(outcome.basis);
    QStringList figures = m_report.summaryLines();
    for (const QString& warning : m_report.warnings())
        figures << tr("警告：%1").arg(warning);
    m_labelFigures->setText(figures.join("\n"));
    // plot() takes three consecutive axes from its first axis, so this relies on the x, y and z
    // enumerators of ImuSeries following each other.
    plot(m_plotGyro, ImuSeries::GyroX);
    plot(m_plotAcc, ImuSeries::AccX);
    m_buttonExport->setEnabled(true);
    Q_EMIT analysisDone(true);
}

void NoiseAnalysisWidget::plot(QCustomPlot* p, int firstAxis) {
    p->clearGraphs();
    // high stays 0 when no curve has points, and then the axis ranges below are left alone.
    double low = std::numeric_limits<double>::max(), high = 0;
    for (int k = 0; k < 3; ++k) {
        const int axis = firstAxis + k;
        const std::vector<AllanPoint>& curve = m_report.curve(axis);
        QVector<double> tau, adev, error;
        for (const AllanPoint& pt : curve) {
            tau << pt.tau;
            adev << pt.adev;
            low = std::min(low, pt.lower);
            high = std::max(high, pt.upper);
        }
        QCPGraph* g = p->addGraph();
        g->setName(QString::fromLatin1(ImuSeries::axisName(axis)));
        g->setPen(QPen(kAxisColours[k], 1.5));
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 3));
        // The final true marks the data as already sorted, which takes the curve's τ in ascending
        // order.
        g->setData(tau, adev, true);
        auto* bars = new QCPErrorBars(p->xAxis, p->yAxis);
        bars->removeFromLegend();
        bars->setDataPlottable(g);
        bars->setPen(QPen(kAxisColours[k].lighter(150)));
        QVector<double> below, above;
        for (const AllanPoint& pt : curve)
            below << pt.adev - pt.lower, above << pt.upper - pt.adev;
        bars->setData(below, above);

        // The fitted lines: N/√τ, the flat floor of B and K·√(τ/3).
        const NoiseFit& fit = m_report.fit(axis);
        // An empty curve has no front or back τ to span, so its fit lines are skipped.
        if (curve.empty())
            continue;
        const double t0 = curve.front().tau, t1 = curve.back().tau;
        // Each fit is a two-point graph from t0 to t1. On log-log axes N/√τ and K·√(τ/3) are
        // straight, so two points suffice. With N = 0.01, t0 = 0.01 and t1 = 100, the line runs
        // from 0.1 down to 0.001.
        auto addLine = [&](const QString& name, double a, double b, Qt::PenStyle style) {
            QCPGraph* line = p->addGraph();
            line->setName(name);
            line->setPen(QPen(kAxisColours[k], 1, style));
            line->setData({t0, t1}, {a, b}, true);
        };
        // Only what the recording determines is drawn: a line for a term it cannot tell would
        // read as a figure.
        if (fit.fitted && fit.nDetermined)
            addLine(QStringLiteral("N %1").arg(fit.N, 0, 'g', 3), fit.N / std::sqrt(t0),
                    fit.N / std::sqrt(t1), Qt::DashLine);
        if (fit.fitted && fit.kDetermined)
            addLine(QStringLiteral("K %1").arg(fit.K, 0, 'g', 3), fit.K * std::sqrt(t0 / 3),
                    fit.K * std::sqrt(t1 / 3), Qt::DotLine);
        if (fit.bDetermined) {
            // The B line is horizontal at B scaled by kFlatFloor.
            const double floor = fit.B * AllanDeviation::kFlatFloor;
            addLine(QStringLiteral("B %1").arg(fit.B, 0, 'g', 3), floor, floor, Qt::DashDotLine);
        }
    }
    if (high > 0) {
        p->xAxis->rescale();
        // The lower bound is kept at least six decades below the top, so a near-zero lower bound
        // cannot stretch the log axis. The 1.5 factors pad both ends. With high 0.1 and low 1e-9,
        // the range is about 6.7e-8 to 0.15.
        p->yAxis->setRange(std::max(low, high * 1e-6) / 1.5, high * 1.5);
    }
    p->replot();
}

void NoiseAnalysisWidget::chooseExportDir() {
    const QString dir = UserPrompts::current().existingDirectory(this, tr("选择文件夹"),
                                                                 SettingManager::instance().exportPath());
    if (dir.isEmpty())
        return;
    SettingManager::instance().setExportPath(dir);
    // exportTo reports its own failures, so this only confirms success.
    if (exportTo(dir))
        UserPrompts::information(this, tr("提示"),
                                 tr("已导出 allan.csv、allan.png、imu.yaml 到 %1").arg(dir));
}

bool NoiseAnalysisWidget::exportTo(const QString& dir) {
    QString error;
    // The report files are written first; if they fail, no PNG is attempted.
    if (!m_report.writeFiles(dir, &error)) {
        UserPrompts::warning(this, tr("提示"), error);
        return false;
    }
    // Both plots, one above the other, as the page shows them.
    QPixmap image(m_plotGyro->width(), m_plotGyro->height() + m_plotAcc->height());
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, m_plotGyro->toPixmap());
    painter.drawPixmap(0, m_plotGyro->height(),
                       m_plotAcc->toPixmap(m_plotGyro->width(), m_plotAcc->height()));
    // Painting has to finish before the pixmap is saved.
    painter.end();
    const QString png = dir + QStringLiteral("/allan.png");
    if (!image.save(png, "PNG")) {
        UserPrompts::warning(this, tr("提示"), tr("无法写入文件：%1").arg(png));
        return false;
    }
    return true;
}
