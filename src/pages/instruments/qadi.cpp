/*
 * Paints the attitude ball in layers. The sky ball and the roll scale are cached as pixmaps per
 * widget size. Each paint draws the ground chord, the pitch ladder and the symbols over them at
 * the current roll and pitch. The setters clamp the angles and emit canvasReplot, and
 * pixelsMovedSincePaint measures the change since the last paint from the angles stored at paint
 * time.
 */
#include "qadi.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
const QColor kGround(247, 168, 21);
} // namespace

QADI::QADI(QWidget* parent) : RoundInstrument(parent) {}

void QADI::setRoll(double value) {
    // Out-of-range input is clamped, not wrapped: 200 becomes 180.
    m_roll = qBound(-180.0, value, 180.0);
    Q_EMIT canvasReplot();
}

void QADI::setPitch(double value) {
    m_pitch = qBound(-90.0, value, 90.0);
    Q_EMIT canvasReplot();
}

double QADI::pixelsMovedSincePaint() const {
    // The rim turns with the roll, the ladder slides R / 45 pixels a degree of pitch.
    const double R = m_size / 2.0;
    // Example with a 300 px ball (R = 150): 2 degrees of roll move the rim about 5.2 px and 3
    // degrees of pitch move the ladder 10 px, so 10 is returned.
    return qMax(std::abs(m_roll - m_paintedRoll) * M_PI / 180.0 * R,
                std::abs(m_pitch - m_paintedPitch) * R / 45.0);
}

QPixmap QADI::layer(void (QADI::*paint)(QPainter&) const) const {
    const qreal ratio = devicePixelRatioF();
    // The pixmap holds device pixels, while the ratio lets the paint functions draw in widget
    // coordinates.
    QPixmap pixmap(size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2, height() / 2);
    (this->*paint)(painter);
    return pixmap;
}

void QADI::paintEvent(QPaintEvent*) {
    // The ball's sky and rim look the same at any roll, and the roll scale only turns: both are
    // drawn once per size, and each frame draws the ground, the ladder and the symbols over them.
    if (m_face.size() != size() * devicePixelRatioF()) {
        m_face = layer(&QADI::paintFace);
        m_rollScale = layer(&QADI::paintRollScale);
    }
    m_paintedRoll = m_roll;
    m_paintedPitch = m_pitch;

    const int S = m_size;
    const int R = S / 2;
    const int O = m_offset;

    QPainter painter(this);
    painter.drawPixmap(0, 0, m_face);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2, height() / 2);

    const QPen ladderPen(Qt::white, 2);
    QPen outlinePen(Qt::black, 2);
    const QPen zeroPen(Qt::green, 3);
    const QPen labelPen(Qt::white);

    painter.rotate(m_roll);

    // The horizon chord stops at 40 degrees so a sliver of sky or ground always shows.
    const double P = -m_pitch;
    // Worked case for R = 150 and pitch 10: P = -10 gives y = -33, x = 146 and g of about -12.7
    // degrees. The chord then starts at -203 sixteenths and sweeps -2472, about 154.5 degrees
    // clockwise. The zero rung below lands 33 px from the centre as well. The bound here is ±133
    // px.
    const int y = qBound(int(R * -40 / 45.0), int(R * P / 45.0), int(R * 40 / 45.0));
    const int x = int(std::sqrt(float(S * S / 4 - y * y)));
    const float g = std::atan(float(y) / float(x)) * 180.0f / 3.1415926f;

    painter.setPen(outlinePen);
    painter.setBrush(kGround);
    // Qt takes chord angles in sixteenths of a degree, and a negative span runs clockwise.
    painter.drawChord(-R, -R, S, S, int(g * 16), int((180 + 2 * g) * -16));

    // From here on every stroke, the ladder included, is cut to the ball.
    painter.setClipPath(ballPath());

    QFont font = painter.font();
    font.setPointSize(8);
    painter.setFont(font);
    for (int i = -9; i <= 9; ++i) {
        // Rungs come every 10 degrees; every third is long and labelled (30, 60, 90), and the zero
        // rung is the longest and green.
        int L = (i % 3 == 0) ? S / 8 : S / 16;
        if (i == 0)
            L = int((S / 8) * 1.8);
        const int ly = int(R * 10 * i / 45.0 - R * P / 45.0);
        // A rung whose end would leave the ball is skipped rather than cut.
        if (std::sqrt(double(ly * ly + L * L)) > R)
            continue;
        painter.setPen(i == 0 ? zeroPen : ladderPen);
        painter.drawLine(-L, ly, L, ly);
        if (i % 3 == 0 && i != 0) {
            painter.setPen(labelPen);
            painter.drawText(QRect(-L - 102, ly - 5, 100, 10), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(-10 * i));
        }
    }

    const int f = S / 20;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    // Two red triangles span f to 2f on either side of the centre, tips inward.
    painter.drawPolygon(QPolygon({QPoint(f, 0), QPoint(2 * f, -f / 2), QPoint(2 * f, f / 2)}));
    painter.drawPolygon(QPolygon({QPoint(-f, 0), QPoint(-2 * f, -f / 2), QPoint(-2 * f, f / 2)}));

    // The scale turns with the ball; the pointer stays upright.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn in the rolled frame, so the scale turns; the smooth transform keeps the rotated pixmap
    // from looking jagged.
    painter.drawPixmap(-width() / 2, -height() / 2, m_rollScale);
    // Undoing the roll leaves the pointer upright at the top of the rim, where it reads the turned
    // scale.
    painter.rotate(-m_roll);
    outlinePen.setWidth(1);
    painter.setPen(outlinePen);
    painter.setBrush(Qt::black);
    const int h = S / 25;
    const int y0 = O - R;
    painter.drawPolygon(QPolygon({QPoint(0, y0), QPoint(-h / 2, y0 + h), QPoint(h / 2, y0 + h)}));
}

QPainterPath QADI::ballPath() const {
    QPainterPath ball;
    ball.addEllipse(-m_size / 2, -m_size / 2, m_size, m_size);
    return ball;
}

void QADI::paintFace(QPainter& painter) const {
    const int S = m_size;
    const int R = S / 2;
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(kSky);
    painter.drawEllipse(-R, -R, S, S);
}

void QADI::paintRollScale(QPainter& painter) const {
    const int R = m_size / 2;
    painter.setClipPath(ballPath());
    painter.setPen(QPen(Qt::black, 1));
    QFont font = painter.font();
    font.setPointSize(8);
    painter.setFont(font);
    const int h = m_size / 25;
    const int y0 = m_offset - R;
    for (int k = 0; k < 36; ++k) {
        // The tick drawn after k turns of 10 degrees clockwise is labelled -10k up to k = 17 and
        // 360 - 10k beyond. So k = 3 gives -30, k = 18 gives 180 and k = 33 gives 30.
        const int label = k < 18 ? -10 * k : 360 - 10 * k;
        if (k % 3 == 0) {
            painter.drawLine(0, y0, 0, y0 + h);
            painter.drawText(QRect(-50, y0 + h + 2, 100, 10), Qt::AlignCenter, QString::number(label));
        } else {
            painter.drawLine(0, y0, 0, y0 + h / 2);
        }
        painter.rotate(10);
    }
}
