// The AHRS page's stream logic on a stepped clock: points enter the curves and the plots and
// read-outs fall due at their own rates whatever the data rate.

#include "pages/ahrs/ahrsstream.h"
#include "support/testclock.h"

#include <QtTest>

class TestAhrsStream : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refreshesKeepTheirOwnRates_data();
    void refreshesKeepTheirOwnRates();
};

void TestAhrsStream::refreshesKeepTheirOwnRates_data() {
    QTest::addColumn<int>("recordSpacingMs");
    QTest::addColumn<int>("durationMs");
    QTest::addColumn<int>("plotRateSetting");
    QTest::addColumn<int>("readoutRateSetting");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("plotRefreshes");
    QTest::addColumn<int>("readoutRefreshes");
    // Defaults: plots at 50 Hz, read-outs at 5 Hz; at most 100 points a second.
    QTest::newRow("1000 Hz") << 1 << 1005 << 100 << 50 << 100 << 50 << 5;
    QTest::newRow("200 Hz") << 5 << 1005 << 100 << 50 << 100 << 50 << 5;
    // Exactly one append interval apart: only the second record falls short of its mark.
    QTest::newRow("100 Hz") << 10 << 1000 << 100 << 50 << 99 << 49 << 4;
    QTest::newRow("1000 Hz, plots 10 Hz, read-outs 10 Hz") << 1 << 1005 << 20 << 100 << 100 << 10 << 10;
    QTest::newRow("slowest settings") << 1 << 2005 << 0 << 0 << 200 << 2 << 0;
    // Slower than every rate: each record after the first is a point and a redraw.
    QTest::newRow("20 Hz") << 50 << 1050 << 100 << 50 << 21 << 21 << 5;
}

void TestAhrsStream::refreshesKeepTheirOwnRates() {
    QFETCH(int, recordSpacingMs);
    QFETCH(int, durationMs);
    QFETCH(int, plotRateSetting);
    QFETCH(int, readoutRateSetting);
    QFETCH(int, points);
    QFETCH(int, plotRefreshes);
    QFETCH(int, readoutRefreshes);
    TestClock clock;
    AhrsStream stream(clock);
    stream.setPlotRateSetting(plotRateSetting);
    stream.setReadoutRateSetting(readoutRateSetting);

    int starts = 0, plots = 0, readouts = 0;
    for (int elapsed = 0; elapsed <= durationMs; elapsed += recordSpacingMs) {
        const AhrsStream::Update update = stream.take(AhrsData());
        starts += update.started;
        plots += update.refreshPlots;
        readouts += update.refreshReadouts;
        QCOMPARE(stream.time(), elapsed / 1000.0);
        clock.advanceMs(recordSpacingMs);
    }
    QCOMPARE(starts, 1);
    QCOMPARE(stream.curve(0).time.size(), points);
    QCOMPARE(plots, plotRefreshes);
    QCOMPARE(readouts, readoutRefreshes);
}

QTEST_GUILESS_MAIN(TestAhrsStream)
#include "tst_ahrsstream.moc"
