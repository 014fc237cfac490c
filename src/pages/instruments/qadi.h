#pragma once

// Attitude direction indicator: a sky/ground ball that rolls and pitches behind a fixed
// aircraft symbol, with a pitch ladder and a roll scale.

#include "roundinstrument.h"

#include <QPixmap>

class QPainter;
class QPainterPath;

class QADI : public RoundInstrument {
    Q_OBJECT
public:
    explicit QADI(QWidget* parent = nullptr);

    // Degrees; roll is kept within -180..180, pitch within -90..90.
    void setRoll(double value);
    void setPitch(double value);
    double roll() const { return m_roll; }
    double pitch() const { return m_pitch; }

protected:
    void paintEvent(QPaintEvent* event) override;
    double pixelsMovedSincePaint() const override;

private:
    // A transparent picture of the widget's size, painted about the centre.
    QPixmap layer(void (QADI::*paint)(QPainter&) const) const;
    QPainterPath ballPath() const;
    void paintFace(QPainter& painter) const;      // sky ball and rim
    void paintRollScale(QPainter& painter) const; // ticks and labels at roll 0

    double m_roll = 0;
    double m_pitch = 0;
    double m_paintedRoll = 0;
    double m_paintedPitch = 0;
    QPixmap m_face;
    QPixmap m_rollScale;
};
