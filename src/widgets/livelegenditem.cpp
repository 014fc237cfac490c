/*
 * name() keeps a QStaticText together with the text and font it was prepared with;
 * minimumOuterSizeHint(), at layout, and draw(), at paint, both call it, so the name is laid out
 * again only when it changes. The cache members are mutable because the size hint is const. draw()
 * paints the name to the right of the icon, then the graph's pen as a line clipped to the icon
 * rect, then a border when the legend gives one.
 */
#include "livelegenditem.h"

#include <QtMath>

LiveLegendItem::LiveLegendItem(QCPLegend* legend, QCPGraph* graph)
    : QCPPlottableLegendItem(legend, graph), m_graph(graph) {}

const QStaticText& LiveLegendItem::name() const {
    const QFont font = getFont();
    // The font the item reports now is compared too, so a font change, a selected font included,
    // prepares the text again.
    if (!m_laidOut || m_text != mPlottable->name() || m_font != font) {
        m_text = mPlottable->name();
        m_font = font;
        m_name.setText(m_text);
        m_name.setTextFormat(Qt::PlainText);
        // Preparing with an identity transform lays the text out now, so drawStaticText() and
        // size() reuse that layout.
        m_name.prepare(QTransform(), font);
        m_laidOut = true;
    }
    return m_name;
}

QSize LiveLegendItem::minimumOuterSizeHint() const {
    if (!mPlottable)
        return QSize();
    const QSize iconSize = mParentLegend->iconSize();
    const QSizeF text = name().size();
    // For example a 32×18 icon, a padding of 7 and a 40.3×15.2 name give 32 + 7 + 41 = 80 by
    // max(16, 18) = 18, before the margins are added.
    QSize result(iconSize.width() + mParentLegend->iconTextPadding() + qCeil(text.width()),
                 qMax(qCeil(text.height()), iconSize.height()));
    result.rwidth() += mMargins.left() + mMargins.right();
    result.rheight() += mMargins.top() + mMargins.bottom();
    return result;
}

void LiveLegendItem::draw(QCPPainter* painter) {
    if (!mPlottable)
        return;
    const QStaticText& text = name();
    const QSize iconSize = mParentLegend->iconSize();
    // m_font is the font name() just prepared with, so the text is drawn in the font it was laid
    // out in.
    painter->setFont(m_font);
    painter->setPen(QPen(getTextColor()));
    painter->drawStaticText(
        QPointF(mRect.x() + iconSize.width() + mParentLegend->iconTextPadding(), mRect.y()), text);
    const QRect iconRect(mRect.topLeft(), iconSize);
    painter->save();
    painter->setClipRect(iconRect, Qt::IntersectClip);
    // The graph's own icon: its pen across the middle (a little past the end, so a dashed pen
    // keeps its last dash).
    painter->setPen(m_graph->pen());
    const double middle = iconRect.top() + iconRect.height() / 2.0;
    // The clip set above cuts the extra 5 px back to the icon rect.
    painter->drawLine(QLineF(iconRect.left(), middle, iconRect.right() + 5, middle));
    painter->restore();
    if (getIconBorderPen().style() != Qt::NoPen) {
        painter->setPen(getIconBorderPen());
        painter->setBrush(Qt::NoBrush);
        // For example a pen 2.5 wide gives ceil(1.25) + 1 = 3 px of extra room on each side.
        const int halfPen = qCeil(painter->pen().widthF() * 0.5) + 1;
        // Thicker pens (a selected entry) would otherwise be clipped.
        painter->setClipRect(mOuterRect.adjusted(-halfPen, -halfPen, halfPen, halfPen));
        painter->drawRect(iconRect);
    }
}
