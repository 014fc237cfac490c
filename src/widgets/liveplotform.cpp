/*
 * Free functions that build the pieces of a live page: collapsible section headers, the settings
 * panel with its value labels, and each plot with its selector combo box above it. buildPlot()
 * sets a QCustomPlot up for frequent cheap redraws, with an AxisTitle on each axis and a
 * LiveLegendItem for each graph. follow() then keeps a graph's data in step with a sliding window
 * of samples by appending only the keys past its last one and trimming the old, and scrollTo()
 * moves the x range to the newest time and queues a replot. Every widget is created with the given
 * parent.
 */
#include "liveplotform.h"

#include "axistitle.h"
#include "livelegenditem.h"
#include "lockerbutton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <qcustomplot.h>

namespace LivePlotForm {

namespace {
// The header icons while a section is shown and while it is hidden.
const char* const kOpenIcon = ":/images/resources/images/Expand.png";
const char* const kClosedIcon = ":/images/resources/images/un-collapse-o.png";
// The selector's size; the plot sits 2 px below it.
constexpr int kSelectorWidth = 110;
constexpr int kSelectorHeight = 24;
} // namespace

LockerButton* sectionHeader(const QString& objectName, const QString& text, QWidget* parent) {
    auto* header = new LockerButton(parent);
    header->setObjectName(objectName);
    header->setTextLabel(text);
    header->setMinimumHeight(24);
    header->setStyleSheet("LockerButton{border:none;}");
    return header;
}

void showSection(LockerButton* header, QWidget* body, bool open) {
    body->setVisible(open);
    // Only brings the body's visibility and the header icon into agreement; toggling is left to
    // the caller.
    header->setImageLabel(QPixmap(open ? kOpenIcon : kClosedIcon));
}

SettingsPanel buildSettingsPanel(QWidget* parent) {
    SettingsPanel settings;
    auto* panel = new QWidget(parent);
    panel->setObjectName("widget_set");
    settings.panel = panel;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 2, 4, 2);
    // Each setting takes two grid rows: the caption across both columns, then the input with its
    // value label beside it, which is why the rows are 0, 2 and 4.
    auto addRow = [&](int row, const QString& caption, QWidget* input, const char* valueName) {
        grid->addWidget(new QLabel(caption, panel), row, 0, 1, 2);
        grid->addWidget(input, row + 1, 0);
        auto* value = new QLabel(panel);
        value->setObjectName(valueName);
        value->setMinimumWidth(90);
        grid->addWidget(value, row + 1, 1);
        return value;
    };
    // 0 to 100, the slider's default minimum being 0; the label beside it is filled by
    // showCurveRate().
    settings.curveRate = new QSlider(Qt::Horizontal, panel);
    settings.curveRate->setObjectName("hs_ahrs_update_rate");
    settings.curveRate->setMaximum(100);
    settings.curveRateLabel = addRow(0, QObject::tr("曲线更新频率："), settings.curveRate, "label_ahrs_rate");
    settings.textRate = new QSlider(Qt::Horizontal, panel);
    settings.textRate->setObjectName("hs_label_update_rate");
    settings.textRate->setMaximum(100);
    settings.textRateLabel = addRow(2, QObject::tr("文字更新频率："), settings.textRate, "label_rate");
    settings.zoomHold = new QSpinBox(panel);
    settings.zoomHold->setObjectName("spinBox");
    // 0 to 60 in steps of 2; showZoomHold() shows 0 as the off text.
    settings.zoomHold->setSingleStep(2);
    settings.zoomHold->setMaximum(60);
    settings.zoomHoldLabel =
        addRow(4, QObject::tr("曲线自适应范围刷新时间间隔："), settings.zoomHold, "label_ahrs_rate_2");
    return settings;
}

void SettingsPanel::showCurveRate(double hz) const {
    // One decimal: 12.5 is shown as "12.5hz".
    curveRateLabel->setText(QString::number(hz, 'f', 1) + "hz");
}

void SettingsPanel::showTextRate(double hz) const {
    textRateLabel->setText(QString::number(hz, 'f', 1) + "hz");
}

void SettingsPanel::showZoomHold(int seconds) const {
    zoomHoldLabel->setText(seconds == 0 ? QObject::tr("关闭自适应刷新") : QString::number(seconds) + "s");
}

LivePlot buildPlot(QWidget* parent, const PlotLayout& layout, const QRect& area, double visibleSeconds) {
    LivePlot built;
    built.selector = new QComboBox(parent);
    built.selector->setObjectName(layout.selectorName);
    built.selector->addItems(layout.selections);
    built.selector->setGeometry(area.x(), area.y(), kSelectorWidth, kSelectorHeight);

    auto* plot = new QCustomPlot(parent);
    built.plot = plot;
    plot->setObjectName(layout.objectName);
    // The plot fills its whole area itself: nothing beneath it needs painting first.
    plot->setAttribute(Qt::WA_OpaquePaintEvent);
    // Below the selector and its 2 px gap, 8 px shorter than the rest of the area: a 400 px area
    // gives a plot starting 26 px down and 368 px high, ending 6 px above the area's bottom.
    plot->setGeometry(area.x(), area.y() + kSelectorHeight + 2, area.width(),
                      area.height() - kSelectorHeight - 8);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectAxes | QCP::iSelectLegend |
                          QCP::iSelectPlottables);
    // Live curves redraw at the curve rate: plain lines, each curve one polyline (the library's
    // "fast polylines", a line call per segment, cost the AHRS page 15 % more), one paint buffer
    // (nothing uses the overlay), and a repaint left to the event loop so the plots of a page
    // share one.
    plot->setNotAntialiasedElements(QCP::aeAll);
    plot->setPlottingHint(QCP::phFastPolylines, false);
    plot->setPlottingHint(QCP::phImmediateRefresh, false);
    // In logical mode the overlay layer is drawn into the main buffer instead of needing a buffer
    // of its own.
    plot->layer("overlay")->setMode(QCPLayer::lmLogical);
    // Each title is created with the plot as its parent plot, which keeps it; the constructor also
    // widens the axis padding.
    new AxisTitle(plot->xAxis, QStringLiteral("t"));
    new AxisTitle(plot->yAxis, QString::fromLatin1(layout.yLabel));
    plot->yAxis->setRange(layout.yLower, layout.yUpper);
    plot->xAxis->setRange(0, visibleSeconds);
    // Automatic adding is off so the stock legend entry is not added beside each LiveLegendItem.
    plot->setAutoAddPlottableToLegend(false);
    // Colours are indexed by graph, so there must be at least as many colours as graph names.
    for (int g = 0; g < layout.graphNames.size(); ++g) {
        QCPGraph* graph = plot->addGraph();
        graph->setName(layout.graphNames[g]);
        graph->setPen(QPen(layout.colours[g]));
        plot->legend->addItem(new LiveLegendItem(plot->legend, graph));
    }
    plot->legend->setVisible(true);
    // The legend sits in the top-left corner inside the axis rect.
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    return built;
}

void follow(QCPGraph* graph, const QVector<double>& time, const QVector<double>& value) {
    QSharedPointer<QCPGraphDataContainer> data = graph->data();
    // An empty window clears the graph.
    if (time.isEmpty()) {
        data->clear();
        return;
    }
    // The whole window is taken afresh when the graph is empty, when its last key lies before the
    // window (no overlap to continue from) or past the window's end (the times went back); the
    // true flag says the times are already sorted.
    if (data->isEmpty() || (data->constEnd() - 1)->key < time.first() ||
        (data->constEnd() - 1)->key > time.last()) {
        graph->setData(time, value, true);
        return;
    }
    const double last = (data->constEnd() - 1)->key;
    // The first sample strictly after the last key held: with data ending at 5.0 and a window 3.0
    // to 6.0 in steps of 0.5, 5.5 and 6.0 are added and keys before 3.0 removed.
    const int from = int(std::upper_bound(time.constBegin(), time.constEnd(), last) - time.constBegin());
    if (from < time.size())
        graph->addData(time.mid(from), value.mid(from), true);
    // Trimming after adding leaves the graph holding exactly the window's range.
    data->removeBefore(time.first());
}

void scrollTo(QCustomPlot* plot, double now, double visibleSeconds) {
    // A range visibleSeconds wide ending at now: now 42 with 10 s visible shows 32 to 42.
    plot->xAxis->setRange(now, visibleSeconds, Qt::AlignRight);
    // A queued replot is merged with other pending repaints into the next event loop pass, so the
    // plots of a page share one.
    plot->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace LivePlotForm
