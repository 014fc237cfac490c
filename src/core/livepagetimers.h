#pragma once

// What the live data pages share about their plots' ranges: the free-zoom hold of each plot
// and the two timers that keep the ranges, the automatic range (every 100 ms) and the hold
// check (every 500 ms). A plot the user wheeled or pressed stays out of the automatic range
// until the hold time has passed since both its last wheel and its last press.
// The timers start with a record while they are stopped (the first record, or the first after
// the link closed); a hold time of 0 turns the automatic range off. The page draws the range
// on autoRangeDue() for the plots that are not held. Time comes from a Clock, so tests step it.

#include "core/clock.h"
#include "core/zoomhold.h"

#include <QObject>
#include <QTimer>
#include <vector>

class LivePageTimers : public QObject {
    Q_OBJECT
public:
    static constexpr int kAutoRangeMs = 100;
    static constexpr int kHoldCheckMs = 500;
    static constexpr int kDefaultHoldSeconds = 10;

    LivePageTimers(int plotCount, const Clock& clock, QObject* parent = nullptr);

    // A record came; true when it started the timers.
    bool recordTaken();
    // Nothing comes to range or hold any more.
    void stop();
    bool isRunning() const { return m_holdCheckTimer.isActive(); }

    // 0: the automatic range stops; otherwise it runs from now on with this hold time.
    void setHoldSeconds(int seconds);
    int holdSeconds() const { return m_holdSeconds; }
    bool autoRangeOn() const { return m_autoRangeOn; }

    void noteUserZoom(int plot, ZoomHold::Input input);
    bool held(int plot) const { return m_holds[size_t(plot)].held(); }
    // Gives the automatic range back to every plot whose hold has run out; the hold-check
    // timer calls it.
    void releaseExpired();

Q_SIGNALS:
    void autoRangeDue();

private:
    const Clock& m_clock;
    std::vector<ZoomHold> m_holds;
    int m_holdSeconds = kDefaultHoldSeconds;
    bool m_autoRangeOn = true;
    QTimer m_autoRangeTimer;
    QTimer m_holdCheckTimer;
};
