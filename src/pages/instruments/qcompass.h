#pragma once

// Compass: a fixed rose with a north/south needle and a red heading marker that turns
// with the yaw.

#include "roundinstrument.h"
#include <QPixmap>

class QPainter;

class QCompass : public RoundInstrument {
    Q_OBJECT
public:
    explicit QCompass(QWidget* parent = nullptr);

    // Degrees; one turn is added to a negative value and taken from one above 360.
    void setYaw(double value);
    double yaw() const { return m_yaw; }

protected:
    void paintEvent(QPaintEvent* event) override;
    double pixelsMovedSincePaint() const override;

private:
    // Dial, scale and needle: everything but the heading marker.
    void paintRose(QPainter& painter) const;

    double m_yaw = 0;
    double m_paintedYaw = 0;
    QPixmap m_rose;
};
