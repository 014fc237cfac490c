/*
 * Gives the round drawing its size bounds and passes each canvasReplot through the subclass's
 * movement measure, so the throttle is asked for a frame only when something moved at least half a
 * pixel.
 */
#include "roundinstrument.h"

#include <QResizeEvent>

namespace {
constexpr int kRepaintIntervalMs = 30;
// Less than this, even summed over many values, is not worth a frame.
constexpr double kVisiblePixels = 0.5;
} // namespace

RoundInstrument::RoundInstrument(QWidget* parent) : QWidget(parent), m_repaint(this, kRepaintIntervalMs) {
    setMinimumSize(m_sizeMin, m_sizeMin);
    setMaximumSize(m_sizeMax, m_sizeMax);
    resize(m_sizeMin, m_sizeMin);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &RoundInstrument::canvasReplot, this, &RoundInstrument::canvasReplot_slot);
}

void RoundInstrument::canvasReplot_slot() {
    if (pixelsMovedSincePaint() >= kVisiblePixels)
        m_repaint.request();
}

void RoundInstrument::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The margin comes off both sides: a 200 by 200 widget gives 200 - 2*2 = 196.
    m_size = qMin(width(), height()) - 2 * m_offset;
}
