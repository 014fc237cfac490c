#pragma once

// What the attitude indicator and the compass share: a round drawing that fills the smaller
// side of the widget less a small margin, kept between 200 and 600 pixels, and repaint
// requests folded so that a fast stream cannot make it paint at the data rate, nor for a change
// too small to see.

#include "repaintthrottle.h"

#include <QColor>
#include <QWidget>

class RoundInstrument : public QWidget {
    Q_OBJECT
public:
    explicit RoundInstrument(QWidget* parent = nullptr);

    // Diameter of the drawing in pixels.
    int drawingSize() const { return m_size; }

Q_SIGNALS:
    void canvasReplot();

protected Q_SLOTS:
    void canvasReplot_slot();

protected:
    // The sky of the attitude indicator, and the compass's face in the same blue.
    static inline const QColor kSky{48, 172, 220};

    void resizeEvent(QResizeEvent* event) override;
    // How far the moving parts of the drawing lie, in pixels, from where the last paint put them.
    virtual double pixelsMovedSincePaint() const = 0;

    int m_sizeMin = 200;
    int m_sizeMax = 600;
    int m_size = 196;
    int m_offset = 2;

private:
    RepaintThrottle m_repaint;
};
