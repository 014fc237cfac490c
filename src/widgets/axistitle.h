#pragma once

// The title of a live plot's axis, drawn from a picture made once. A plot that redraws dozens of
// times a second would otherwise measure and shape the same title twice at every redraw. The
// axis keeps room for it at its outer edge (its padding), where the axis' own label would sit;
// the title lies along the axis, centred, in the axis' label font and colour.

#include <QPixmap>
#include <qcustomplot.h>

class AxisTitle : public QCPLayerable {
public:
    AxisTitle(QCPAxis* axis, const QString& text);

protected:
    void applyDefaultAntialiasingHint(QCPPainter*) const override {}
    void draw(QCPPainter* painter) override;

private:
    QCPAxis* m_axis;
    QPixmap m_picture;
    int m_outerPadding;
};
