/*
 * Draws a heading compass. A rose with ticks, cardinal letters and a blue and red needle is cached
 * as a pixmap per widget size. Each paint copies the rose and turns a red marker to the yaw.
 * setYaw keeps the heading within a turn and emits canvasReplot, and pixelsMovedSincePaint
 * compares it with the heading stored at the last paint.
 */
#include "qcompass.h"

#include <QPainter>
#include <cmath>

namespace {
const QColor kMarker(255, 0, 0, 224);
} // namespace

QCompass::QCompass(QWidget* parent) : RoundInstrument(parent) {}

void QCompass::setYaw(double value) {
    // One turn is added or removed, once: -30 becomes 330 and 370 becomes 10.
    if (value < 0)
        value += 360;
    if (value > 360)
        value -= 360;
    m_yaw = value;
    Q_EMIT canvasReplot();
}

double QCompass::pixelsMovedSincePaint() const {
    // The marker's tip on the rim; a step across north is a small turn, not a whole one.
    const double turn = std::abs(std::remainder(m_yaw - m_paintedYaw, 360.0));
    return turn * M_PI / 180.0 * m_size / 2.0;
}

void QCompass::paintEvent(QPaintEvent*) {
    m_paintedYaw = m_yaw;
    // Only the heading marker moves: the rose is drawn once per size and then copied.
    const qreal ratio = devicePixelRatioF();
    // The cache is compared in device pixels, so a change of size or of pixel ratio redraws the
    // rose.
    if (m_rose.size() != size() * ratio) {
        m_rose = QPixmap(size() * ratio);
        m_rose.setDevicePixelRatio(ratio);
        m_rose.fill(Qt::transparent);
        QPainter rosePainter(&m_rose);
        paintRose(rosePainter);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_rose);

    const int S = m_size;
    const int R = S / 2;
    const int y0 = m_offset - R;
    const int m = S / 12;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2, height() / 2);
    painter.setPen(Qt::NoPen);
    painter.rotate(m_yaw);
    painter.setBrush(kMarker);
    // The marker is turned clockwise from the top by the yaw. Its tip sits at y0 on the rim side,
    // and its base lies m = S/12 further in.
    painter.drawPolygon(QPolygon({QPoint(0, y0), QPoint(-m / 2, y0 + m), QPoint(m / 2, y0 + m)}));
}

void QCompass::paintRose(QPainter& painter) const {
    const int S = m_size;
    const int R = S / 2;
    const int O = m_offset;

    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2, height() / 2);

    QPen blackPen(Qt::black, 2);
    const QPen redPen(Qt::red, 2);
    const QPen bluePen(Qt::blue, 2);

    painter.setPen(blackPen);
    painter.setBrush(QBrush(kSky));
    painter.drawEllipse(-R, -R, S, S);

    blackPen.setWidth(1);
    const int h = S / 25;
    const int y0 = O - R;
    QFont font = painter.font();
    // There is a tick every 10 degrees, longer and labelled every 30. At k = 0, 9, 18 and 27 it
    // prints N, E, S and W in 10 point, with N in blue and S in red.
    for (int k = 0; k < 36; ++k) {
        QString text = QString::number(10 * k);
        QPen pen = blackPen;
        int points = 8;
        switch (k) {
        case 0:
            text = "N";
            pen = bluePen;
            points = 10;
            break;
        case 9:
            text = "E";
            points = 10;
            break;
        case 18:
            text = "S";
            pen = redPen;
            points = 10;
            break;
        case 27:
            text = "W";
            points = 10;
            break;
        default:
            break;
        }
        painter.setPen(pen);
        font.setPointSize(points);
        painter.setFont(font);
        if (k % 3 == 0) {
            painter.drawLine(0, y0, 0, y0 + h);
            painter.drawText(QRect(-50, y0 + h + 4, 100, 10), Qt::AlignCenter, text);
        } else {
            painter.drawLine(0, y0, 0, y0 + h / 2);
        }
        painter.rotate(10);
    }

    painter.setPen(Qt::NoPen);
    const int w = S / 10;
    painter.setBrush(Qt::blue);
    // The blue needle points to the top and the red one to the bottom, both of half-width S/10.
    // Each tip stops 15 px inside the inner end of the long ticks.
    painter.drawPolygon(QPolygon({QPoint(0, h - R + O + 15), QPoint(-w, 0), QPoint(w, 0)}));
    painter.setBrush(Qt::red);
    painter.drawPolygon(QPolygon({QPoint(0, R - h - O - 15), QPoint(-w, 0), QPoint(w, 0)}));
}
