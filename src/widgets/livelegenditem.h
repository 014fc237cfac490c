#pragma once

// A legend entry of a live plot. The plot redraws dozens of times a second and lays its legend
// out at every redraw; the stock entry measures and shapes its name each time. This one keeps
// the name laid out once (a static text, renewed when the name or font changes) and draws the
// same picture: the graph's line as its icon, then the name beside it.

#include <QStaticText>
#include <qcustomplot.h>

class LiveLegendItem : public QCPPlottableLegendItem {
public:
    LiveLegendItem(QCPLegend* legend, QCPGraph* graph);

protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;

private:
    // The name laid out in the font it is drawn in, and its size.
    const QStaticText& name() const;

    QCPGraph* m_graph;
    mutable QStaticText m_name;
    mutable QString m_text;
    mutable QFont m_font;
    mutable bool m_laidOut = false;
};
