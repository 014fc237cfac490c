#pragma once

// Attitude direction indicator: a sky/ground ball that rolls and pitches behind a fixed
// aircraft symbol, with a pitch ladder and a roll scale.

#include "roundinstrument.h"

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

private:
    double m_roll = 0;
    double m_pitch = 0;
};
