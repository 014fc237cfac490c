#pragma once

// The free-zoom hold of one live plot: once the user wheels or presses on the plot, its
// automatic range stays off until the hold time has passed since both the last wheel and the
// last press. The pages check the two marks on their own timers.

#include "core/clock.h"

class ZoomHold {
public:
    enum class Input { Press, Wheel };

    void note(Input input, qint64 nowMs);
    // Clears the mark of the input once the hold has run out since it; the plot gets its
    // automatic range back when neither mark is left.
    void releaseIfExpired(Input input, qint64 nowMs, qint64 holdMs);
    bool held() const { return m_held; }

private:
    struct Mark {
        bool active = false;
        qint64 ms = 0;
    };
    Mark& mark(Input input) { return input == Input::Wheel ? m_wheel : m_press; }

    bool m_held = false;
    Mark m_wheel;
    Mark m_press;
};
