// The zoom holds and range timers the live pages share: a plot the user pressed or wheeled
// stays out of the automatic range until the hold has passed since both inputs; the timers
// start with a record, stop with the link and follow the hold time's 0 (automatic range off).

#include "core/livepagetimers.h"
#include "support/testclock.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class TestLivePageTimers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void zoomHoldsUntilTheLastPressAndWheelAge();
    void timersStartWithARecordAndStopWithTheLink();
    void holdTimeZeroTurnsTheAutomaticRangeOff();
};

namespace {
enum { AccelPlot, GyroPlot, AttitudePlot, PlotCount };

bool running(const LivePageTimers& timers, const char* name) {
    return timers.findChild<QTimer*>(name)->isActive();
}
} // namespace

void TestLivePageTimers::zoomHoldsUntilTheLastPressAndWheelAge() {
    TestClock clock;
    LivePageTimers timers(PlotCount, clock);
    timers.setHoldSeconds(2);
    timers.noteUserZoom(GyroPlot, ZoomHold::Input::Press);
    clock.advanceMs(1000);
    timers.noteUserZoom(GyroPlot, ZoomHold::Input::Wheel);
    QVERIFY(timers.held(GyroPlot));
    QVERIFY(!timers.held(AccelPlot));
    QVERIFY(!timers.held(AttitudePlot));

    clock.advanceMs(1001); // the press has aged past the hold, the wheel not yet
    timers.releaseExpired();
    QVERIFY(timers.held(GyroPlot));
    clock.advanceMs(999); // the wheel exactly the hold time ago
    timers.releaseExpired();
    QVERIFY(timers.held(GyroPlot));
    clock.advanceMs(1);
    timers.releaseExpired();
    QVERIFY(!timers.held(GyroPlot));
}

void TestLivePageTimers::timersStartWithARecordAndStopWithTheLink() {
    TestClock clock;
    LivePageTimers timers(PlotCount, clock);
    QVERIFY(!running(timers, "autoRangeTimer") && !running(timers, "holdCheckTimer"));
    QVERIFY(timers.recordTaken());
    QVERIFY(running(timers, "autoRangeTimer") && running(timers, "holdCheckTimer"));
    QVERIFY(!timers.recordTaken()); // already running
    timers.stop();
    QVERIFY(!running(timers, "autoRangeTimer") && !running(timers, "holdCheckTimer"));
    QVERIFY(timers.recordTaken()); // the first record after the link closed
    QVERIFY(timers.isRunning());

    // The hold check releases on its own timer; the automatic range comes on its own.
    timers.noteUserZoom(AccelPlot, ZoomHold::Input::Wheel);
    clock.advanceMs(qint64(LivePageTimers::kDefaultHoldSeconds) * 1000 + 1);
    QSignalSpy autoRange(&timers, &LivePageTimers::autoRangeDue);
    QTRY_VERIFY_WITH_TIMEOUT(!timers.held(AccelPlot), 5000);
    QVERIFY(autoRange.count() >= 2);
}

void TestLivePageTimers::holdTimeZeroTurnsTheAutomaticRangeOff() {
    TestClock clock;
    LivePageTimers timers(PlotCount, clock);
    timers.setHoldSeconds(0);
    QVERIFY(!timers.autoRangeOn());
    QVERIFY(!running(timers, "autoRangeTimer"));
    QVERIFY(timers.recordTaken());
    QVERIFY(!running(timers, "autoRangeTimer")); // off stays off
    QVERIFY(running(timers, "holdCheckTimer"));
    timers.setHoldSeconds(4);
    QVERIFY(running(timers, "autoRangeTimer"));
    QCOMPARE(timers.holdSeconds(), 4);
    timers.setHoldSeconds(0);
    QVERIFY(!running(timers, "autoRangeTimer"));
    QCOMPARE(timers.holdSeconds(), 4); // the hold time stays for when it comes back on
}

QTEST_GUILESS_MAIN(TestLivePageTimers)
#include "tst_livepagetimers.moc"
