/*
 * Builds the title picture once in the constructor and only blits it in draw(), placing it from
 * the axis rect at each redraw. The constructor also widens the axis padding so the plot layout
 * keeps a band for the title. m_outerPadding holds the padding from before that widening, and
 * draw() uses it as the title's distance from the outer edge of the axis rect.
 */
#include "axistitle.h"

#include <QPainter>

AxisTitle::AxisTitle(QCPAxis* axis, const QString& text)
    : QCPLayerable(axis->parentPlot(), QStringLiteral("axes")), m_axis(axis),
      m_outerPadding(axis->padding()) {
    const QFontMetrics metrics(axis->labelFont());
    // TextDontClip with an empty rect gives the full size of the unwrapped text; for a vertical
    // axis width and height are swapped, because the text is drawn rotated.
    const QSize size = metrics.boundingRect(QRect(), Qt::TextDontClip, text).size();
    const bool vertical = axis->orientation() == Qt::Vertical;
    const qreal ratio = axis->parentPlot()->devicePixelRatioF();
    // The pixmap is sized in device pixels (logical size times the ratio) and told its ratio, so
    // the title stays sharp on high-DPI screens; draw() divides the ratio back out.
    m_picture = QPixmap((vertical ? size.transposed() : size) * ratio);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    QPainter painter(&m_picture);
    painter.setFont(axis->labelFont());
    painter.setPen(axis->labelColor());
    if (vertical) {
        // Read from bottom to top, as the axis' own label of a left axis.
        painter.translate(0, size.width());
        painter.rotate(-90);
    }
    painter.drawText(QRect(QPoint(0, 0), size), Qt::TextDontClip, text);
    // For example a padding of 5, a text height of 14 and a label padding of 5 reserve 24.
    axis->setPadding(m_outerPadding + size.height() + axis->labelPadding());
}

void AxisTitle::draw(QCPPainter* painter) {
    const QRect inner = m_axis->axisRect()->rect();
    const QRect outer = m_axis->axisRect()->outerRect();
    // The logical size, in the same units as the axis rects.
    const QSize size = m_picture.size() / m_picture.devicePixelRatio();
    QPoint at;
    switch (m_axis->axisType()) {
    case QCPAxis::atLeft:
        at = QPoint(outer.left() + m_outerPadding, inner.center().y() - size.height() / 2);
        break;
    case QCPAxis::atRight:
        at = QPoint(outer.right() - m_outerPadding - size.width(), inner.center().y() - size.height() / 2);
        break;
    case QCPAxis::atTop:
        at = QPoint(inner.center().x() - size.width() / 2, outer.top() + m_outerPadding);
        break;
    case QCPAxis::atBottom:
        at = QPoint(inner.center().x() - size.width() / 2, outer.bottom() - m_outerPadding - size.height());
        break;
    }
    painter->drawPixmap(at, m_picture);
}
