#include "trackplottable.h"

#include <QPainter>
#include <cmath>

namespace {
// A zoom within this factor stretches the picture a little rather than painting it again.
constexpr double kRescaleFactor = 1.1;
// The picture's ground reaches this share of the view beyond each of its edges, so a track that
// grows or drifts stays on it for a long while.
constexpr double kMargin = 0.25;

bool withinFactor(double value, double reference) {
    return value < reference * kRescaleFactor && value > reference / kRescaleFactor;
}
} // namespace

TrackPlottable::TrackPlottable(QCPAxis* keyAxis, QCPAxis* valueAxis, const PedestrianTrack& track)
    : QCPAbstractPlottable(keyAxis, valueAxis), m_track(track) {}

double TrackPlottable::selectTest(const QPointF&, bool, QVariant*) const {
    return -1; // the track is not selectable
}

QCPRange TrackPlottable::getKeyRange(bool& foundRange, QCP::SignDomain) const {
    foundRange = m_track.hasBounds();
    return QCPRange(m_track.lowCorner().x(), m_track.highCorner().x());
}

QCPRange TrackPlottable::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const {
    foundRange = m_track.hasBounds();
    return QCPRange(m_track.lowCorner().y(), m_track.highCorner().y());
}

void TrackPlottable::draw(QCPPainter* painter) {
    const QCPAxis* keyAxis = mKeyAxis.data();
    const QCPAxis* valueAxis = mValueAxis.data();
    if (!keyAxis || !valueAxis)
        return;
    const QRect area = keyAxis->axisRect()->rect();
    // x to the right, y upward: top() is the lowest y shown.
    const QRectF view(QPointF(keyAxis->range().lower, valueAxis->range().lower),
                      QPointF(keyAxis->range().upper, valueAxis->range().upper));
    if (area.isEmpty() || !(view.width() > 0 && view.height() > 0))
        return;
    const int drawnCount = m_track.drawn().size();
    const bool fresh = m_picture.isNull() || m_generation != m_track.drawnGeneration() ||
                       m_pictured > drawnCount || !m_ground.contains(view) ||
                       !withinFactor(view.width() / area.width(), m_unitsPerPixelX) ||
                       !withinFactor(view.height() / area.height(), m_unitsPerPixelY);
    if (fresh)
        repaint(view, area.size());
    else if (m_pictured < drawnCount)
        paintFrom(m_pictured);
    painter->drawImage(
        QRectF(area), m_picture,
        QRectF(toPicture(QPointF(view.left(), view.bottom())), toPicture(QPointF(view.right(), view.top()))));
}

void TrackPlottable::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    painter->setPen(mPen);
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

void TrackPlottable::repaint(const QRectF& view, const QSize& area) {
    m_unitsPerPixelX = view.width() / area.width();
    m_unitsPerPixelY = view.height() / area.height();
    m_ground = view.adjusted(-kMargin * view.width(), -kMargin * view.height(), kMargin * view.width(),
                             kMargin * view.height());
    const QSize size(int(std::ceil(m_ground.width() / m_unitsPerPixelX)),
                     int(std::ceil(m_ground.height() / m_unitsPerPixelY)));
    if (m_picture.size() != size)
        m_picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_picture.fill(Qt::transparent);
    m_generation = m_track.drawnGeneration();
    m_pictured = 0;
    ++m_repaints;
    paintFrom(0);
}

void TrackPlottable::paintFrom(int first) {
    const QVector<QPointF>& drawn = m_track.drawn();
    QPainter painter(&m_picture);
    painter.setPen(mPen);
    QVector<QPointF> run;
    const auto flush = [&] {
        if (run.size() == 1)
            painter.drawPoint(run.first());
        else if (run.size() > 1)
            painter.drawPolyline(run.constData(), run.size());
        run.clear();
    };
    // From the point before the first new one, so the line joins up; NaN points lift the pen.
    for (int i = qMax(0, first - 1); i < drawn.size(); ++i) {
        if (std::isnan(drawn[i].x()))
            flush();
        else
            run.append(toPicture(drawn[i]));
    }
    flush();
    m_pictured = drawn.size();
}

QPointF TrackPlottable::toPicture(const QPointF& point) const {
    return QPointF((point.x() - m_ground.left()) / m_unitsPerPixelX,
                   (m_ground.bottom() - point.y()) / m_unitsPerPixelY);
}
