#pragma once

// Folds repaint requests that come faster than a minimum interval into one repaint at the
// end of that interval, so a fast data stream cannot make an instrument paint at its rate.

#include <QElapsedTimer>
#include <QTimer>

class QWidget;

class RepaintThrottle {
public:
    RepaintThrottle(QWidget* widget, int minimumIntervalMs);

    // The widget repaints now if the last repaint is old enough, otherwise once the
    // interval has passed.
    void request();

private:
    void repaintNow();

    QWidget* m_widget;
    const int m_intervalMs;
    QElapsedTimer m_sinceLast;
    QTimer m_pending;
};
