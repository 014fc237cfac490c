// A live page's time axis over a clock that is the machine's while a link feeds the page and a
// recording's while a replay plays: where the axis counts from and when the curves start over.

#include "core/streamtimeline.h"

#include <QtTest>

namespace {

// Readings of the stream's clock, one per record: a link's (monotonic, counted from the first
// record) or a replay's (the recording's time, counted from its start).
class SteppedClock : public Clock {
public:
    qint64 nowMs() const override { return m_nowMs; }
    std::optional<qint64> originMs() const override {
        return m_replay ? std::optional<qint64>(0) : std::nullopt;
    }
    void set(qint64 ms, bool replay) {
        m_nowMs = ms;
        m_replay = replay;
    }

private:
    qint64 m_nowMs = 0;
    bool m_replay = false;
};

struct Step {
    qint64 clockMs;
    bool replay;
    double elapsedMs;
    bool restarted;
};

} // namespace

Q_DECLARE_METATYPE(QVector<Step>)

class TestStreamTimeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readings_data();
    void readings();
};

void TestStreamTimeline::readings_data() {
    QTest::addColumn<QVector<Step>>("steps");
    QTest::newRow("a link counts from its first record")
        << QVector<Step>{{500000, false, 0, true}, {500010, false, 10, false}, {502500, false, 2500, false}};
    QTest::newRow("a replay counts from the recording's start")
        << QVector<Step>{{3000, true, 3000, true}, {3040, true, 3040, false}};
    QTest::newRow("a pause goes on where it stood")
        << QVector<Step>{{1000, true, 1000, true}, {1000, true, 1000, false}, {1010, true, 1010, false}};
    QTest::newRow("sought back: the curves start over on the recording's time")
        << QVector<Step>{{8000, true, 8000, true}, {2000, true, 2000, true}, {2010, true, 2010, false}};
    QTest::newRow("sought forward: the axis goes on")
        << QVector<Step>{{1000, true, 1000, true}, {7000, true, 7000, false}};
    QTest::newRow("a replay after a link, and a link after the replay")
        << QVector<Step>{{900000, false, 0, true},  {900100, false, 100, false}, {0, true, 0, true},
                         {5000, true, 5000, false}, {950000, false, 0, true},    {950020, false, 20, false}};
}

void TestStreamTimeline::readings() {
    QFETCH(QVector<Step>, steps);
    SteppedClock clock;
    StreamTimeline timeline(clock);
    for (int i = 0; i < steps.size(); ++i) {
        clock.set(steps[i].clockMs, steps[i].replay);
        const StreamTimeline::Reading reading = timeline.take();
        QVERIFY2(reading.elapsedMs == steps[i].elapsedMs && reading.restarted == steps[i].restarted,
                 qPrintable(QStringLiteral("record %1: %2 ms, restarted %3")
                                .arg(i)
                                .arg(reading.elapsedMs)
                                .arg(reading.restarted)));
    }
}

QTEST_GUILESS_MAIN(TestStreamTimeline)
#include "tst_streamtimeline.moc"
