#pragma once

#include <QDateTime>

// A connect button takes a second click within 125 ms (a double click, a bouncing mouse) as part
// of the first.
class ClickDebounce {
public:
    // Whether a click now is one to act on.
    bool accept() {
        const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        if (nowMs - m_lastClickMs < kIntervalMs)
            return false;
        m_lastClickMs = nowMs;
        return true;
    }

private:
    static constexpr qint64 kIntervalMs = 125;
    qint64 m_lastClickMs = 0;
};
