#pragma once

// The walked track on the pedestrian page's plot, drawn from a picture kept between redraws: a
// new record adds only its own line to the picture, and a redraw copies the picture to the
// screen, so a redraw costs the screen's pixels, not the walk's length. The picture covers the
// view and a margin round it at the view's scale; only a zoom beyond a tenth, or a view that
// leaves the picture's ground, paints it again, from the track's drawing copy.

#include "pedestriantrack.h"

#include <QImage>
#include <QRectF>
#include <qcustomplot.h>

class TrackPlottable : public QCPAbstractPlottable {
    Q_OBJECT
public:
    TrackPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis, const PedestrianTrack& track);

    // Points of the track's drawing copy in the picture, as of the last redraw.
    int pictured() const { return m_pictured; }
    // Times the picture was painted from the start, for checks of what a redraw costs.
    int repaints() const { return m_repaints; }

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    // Paints the picture afresh for a view of the given track rectangle on an area of that size.
    void repaint(const QRectF& view, const QSize& area);
    // Adds the drawing copy's points from index first on, joined to the one before it.
    void paintFrom(int first);
    QPointF toPicture(const QPointF& point) const;

    const PedestrianTrack& m_track;
    QImage m_picture;
    QRectF m_ground; // the track rectangle the picture covers; y grows upward
    double m_unitsPerPixelX = 0;
    double m_unitsPerPixelY = 0;
    int m_generation = -1; // the drawing copy's generation in the picture
    int m_pictured = 0;
    int m_repaints = 0;
};
