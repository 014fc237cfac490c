#pragma once

// Compass: a fixed rose with a north/south needle and a red heading marker that turns
// with the yaw.

#include "repaintthrottle.h"

#include <QPixmap>
#include <QWidget>

class QPainter;

class QCompass : public QWidget {
    Q_OBJECT
public:
    explicit QCompass(QWidget* parent = nullptr);

    // Degrees; one turn is added to a negative value and taken from one above 360.
    void setYaw(double value);
    double yaw() const { return m_yaw; }
    // Diameter of the rose in pixels.
    int drawingSize() const { return m_size; }

Q_SIGNALS:
    void canvasReplot();

protected Q_SLOTS:
    void canvasReplot_slot();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Dial, scale and needle: everything but the heading marker.
    void paintRose(QPainter& painter) const;

    int m_sizeMin = 200;
    int m_sizeMax = 600;
    int m_size = 196;
    int m_offset = 2;
    double m_yaw = 0;
    QPixmap m_rose;
    RepaintThrottle m_repaint;
};
