/*
 * Repaints at once when the last repaint is at least the interval old, else arms the single-shot
 * timer for the rest; requests while it runs fold into that one repaint.
 */
#include "repaintthrottle.h"

#include <QWidget>

RepaintThrottle::RepaintThrottle(QWidget* widget, int minimumIntervalMs)
    : m_widget(widget), m_intervalMs(minimumIntervalMs) {
    m_pending.setSingleShot(true);
    QObject::connect(&m_pending, &QTimer::timeout, widget, [this] { repaintNow(); });
}

void RepaintThrottle::request() {
    if (m_pending.isActive())
        return;
    // Before any repaint the elapsed timer is invalid, so the first request counts as a full
    // interval old and paints at once.
    const qint64 since = m_sinceLast.isValid() ? m_sinceLast.elapsed() : m_intervalMs;
    if (since >= m_intervalMs)
        repaintNow();
    else
        m_pending.start(int(m_intervalMs - since));
}

void RepaintThrottle::repaintNow() {
    m_sinceLast.start();
    m_widget->update();
}
