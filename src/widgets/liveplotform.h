#pragma once

// The form the live data pages share: a collapsible section header, the settings panel
// (curve rate, text rate, zoom hold) and the scrolling plots, each under its curve selector.
// The pages give names, captions, ranges and places; this builds and draws.

#include <QColor>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QVector>

class LockerButton;
class QCPGraph;
class QComboBox;
class QCustomPlot;
class QLabel;
class QSlider;
class QSpinBox;
class QWidget;

namespace LivePlotForm {

// A section header; the page toggles its body with showSection.
LockerButton* sectionHeader(const QString& objectName, const QString& text, QWidget* parent);
// Shows or hides the body, the header's picture telling which.
void showSection(LockerButton* header, QWidget* body, bool open);

// The settings panel ("widget_set"): each control with a label beside it for the value it sets.
struct SettingsPanel {
    QWidget* panel = nullptr;
    QSlider* curveRate = nullptr;
    QLabel* curveRateLabel = nullptr;
    QSlider* textRate = nullptr;
    QLabel* textRateLabel = nullptr;
    QSpinBox* zoomHold = nullptr;
    QLabel* zoomHoldLabel = nullptr;

    void showCurveRate(double hz) const;
    void showTextRate(double hz) const;
    // 0 seconds: the automatic range is off.
    void showZoomHold(int seconds) const;
};
// The controls get their ranges but keep their values, so a page sets those once its slots
// are connected.
SettingsPanel buildSettingsPanel(QWidget* parent);

struct PlotLayout {
    const char* objectName;
    const char* selectorName;
    const char* yLabel;
    double yLower;
    double yUpper;
    QStringList selections;
    QStringList graphNames;
    QList<QColor> colours; // one a graph
};

struct LivePlot {
    QComboBox* selector = nullptr;
    QCustomPlot* plot = nullptr;
};
// The selector at the top left of area, the plot filling the rest; the x axis shows
// visibleSeconds.
LivePlot buildPlot(QWidget* parent, const PlotLayout& layout, const QRect& area, double visibleSeconds);

// Makes the graph hold the curve (times ascending): only the points past the graph's last one
// are added and those before the curve's first dropped, rather than the whole curve copied at
// every refresh.
void follow(QCPGraph* graph, const QVector<double>& time, const QVector<double>& value);

// Scrolls the plot so its x axis ends at now, and asks for a repaint at the next event-loop pass.
void scrollTo(QCustomPlot* plot, double now, double visibleSeconds);

} // namespace LivePlotForm
