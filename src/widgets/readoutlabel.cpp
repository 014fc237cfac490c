/*
 * Keeps caption and value apart so that a new value only resets the text. Its size is a cached
 * caption box plus the summed advances of the value's characters, and a font change drops that
 * cache so the next size request measures the caption again.
 */
#include "readoutlabel.h"

#include <QEvent>

ReadoutLabel::ReadoutLabel(const QString& caption, const QString& value, QWidget* parent)
    : QLabel(caption + value, parent), m_caption(caption), m_value(value) {}

void ReadoutLabel::showValue(const QString& value) {
    // An unchanged value returns at once, so no setText and no new size request follow.
    if (value == m_value)
        return;
    m_value = value;
    setText(m_caption + value);
}

QSize ReadoutLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    if (!m_captionSize.isValid())
        m_captionSize = metrics.boundingRect(m_caption).size();
    int width = m_captionSize.width();
    for (const QChar c : m_value)
        width += metrics.horizontalAdvance(c);
    const QMargins margins = contentsMargins();
    return QSize(width + 2 * margin() + margins.left() + margins.right(),
                 qMax(m_captionSize.height(), metrics.height()) + 2 * margin() + margins.top() +
                     margins.bottom());
}

QSize ReadoutLabel::minimumSizeHint() const {
    // The minimum equals the preferred size, so a layout never squeezes the readout below its
    // whole caption and value.
    return sizeHint();
}

void ReadoutLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        m_captionSize = QSize();
    QLabel::changeEvent(event);
}
