#pragma once

// Attitude direction indicator: a sky/ground ball that rolls and pitches behind a fixed
// aircraft symbol, with a pitch ladder and a roll scale.

#include "repaintthrottle.h"

#include <QWidget>

class QADI : public QWidget {
    Q_OBJECT
public:
    explicit QADI(QWidget* parent = nullptr);

    // Degrees; roll is kept within -180..180, pitch within -90..90.
    void setRoll(double value);
    void setPitch(double value);
    double roll() const { return m_roll; }
    double pitch() const { return m_pitch; }
    // Diameter of the ball in pixels.
    int drawingSize() const { return m_size; }

Q_SIGNALS:
    void canvasReplot();

protected Q_SLOTS:
    void canvasReplot_slot();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_sizeMin = 200;
    int m_sizeMax = 600;
    int m_size = 196;
    int m_offset = 2;
    double m_roll = 0;
    double m_pitch = 0;
    RepaintThrottle m_repaint;
};
