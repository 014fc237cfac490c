// The station's records in a real SQLite file: reports land in their tables, a retest points
// at the serial number's earlier run, runs left running are closed as interrupted, and a run
// is copied to another database once however often it is pushed.

#include "station/stationreport.h"
#include "station/stationstore.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {

// Only the link differs between runs. A retest is expected to follow the serial number:
// `reportsAndRetests` uses link "a" for both of sn1's runs, and `interruptedRuns` uses a new link
// for each run.
StationRun newRun(const QString& link) {
    StationRun r;
    r.station = "bench";
    r.operatorName = "ann";
    r.recipeName = "r";
    r.recipeHash = QString(64, 'a');
    r.toolVersion = "1";
    r.link = link;
    return r;
}

// A whole run: identity, one step, one measurement, the verdict.
void recordRun(StationStore& store, const QString& id, const QString& serial, bool passed) {
    // Five events make one run, which is why the transcript counts below are 5. The `passed` flag
    // picks 0.1, inside the ±0.5 limit, or 0.9, outside it, so the step, verdict and reason all
    // agree with the measurement.
    const QList<StationEvent> events = {
        StationEvent::identity(serial, 1030, "SIMU"), StationEvent::stepEvent("selftest", "RUN"),
        StationEvent::measured(
            {"gyroBiasX", passed ? 0.1 : 0.9, StationLimit{-0.5, 0.5}, "deg/s", "GYRO_BIAS"}),
        StationEvent::stepEvent("selftest", passed ? "PASS" : "FAIL", passed ? "" : "GYRO_BIAS"),
        StationEvent::verdict(passed, passed ? "" : "GYRO_BIAS")};
    // In a void helper, a failed QVERIFY returns only from this helper. The test records the
    // failure, but the calling test function keeps running.
    for (const StationEvent& e : events)
        QVERIFY(store.record(id, e, e.toLine()));
}

// Yields -1 when the query fails or returns no row, so a broken query can never match an expected
// count of 0.
int count(StationStore& store, const QString& sql) {
    QSqlQuery q(store.database());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestStationStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void reportsAndRetests();
    void interruptedRuns();
    void pushOnce();
    void reportsCarryNoControlCharacters();
    void aMeasurementThatIsNotANumber();

private:
    // Each `init` replaces the directory and destroys the previous one, so every test function
    // starts with no database files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStationStore::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestStationStore::reportsAndRetests() {
    StationStore store;
    QString why;
    QVERIFY2(store.openLocal(m_dir->filePath("s.db"), &why), qPrintable(why));
    const QString first = store.beginRun(newRun("a"));
    recordRun(store, first, "sn1", false);
    const QString second = store.beginRun(newRun("a"));
    recordRun(store, second, "sn1", true);
    const QString other = store.beginRun(newRun("b"));
    recordRun(store, other, "sn2", true);

    // History comes back oldest first. The failed run has no earlier run to point at, and the
    // passing run points back to it.
    const QVector<StationRun> history = store.history("sn1");
    QCOMPARE(history.size(), 2);
    QCOMPARE(history[0].id, first);
    QCOMPARE(history[0].status, QString("FAIL"));
    QCOMPARE(history[0].reason, QString("GYRO_BIAS"));
    QVERIFY(history[0].retestOf.isEmpty());
    QCOMPARE(history[1].retestOf, first);
    QCOMPARE(history[1].status, QString("PASS"));
    QCOMPARE(history[1].firmwareVersion, 1030u);
    QCOMPARE(history[1].boardCode, QString("SIMU"));
    QCOMPARE(store.steps(first), (QVector<QStringList>{{"selftest", "FAIL", "GYRO_BIAS"}}));
    QCOMPARE(store.transcript(first).size(), 5);
    // An empty argument returns every measurement: one from each of the three runs recorded above.
    const QVector<StationMeasurementRow> m = store.measurementsSince({});
    QCOMPARE(m.size(), 3);
    QCOMPARE(*m[0].measurement.limit.low, -0.5);
    // Two serial numbers give two unit rows, even though sn1 ran twice.
    QCOMPARE(count(store, "SELECT COUNT(*) FROM units"), 2);
    // The same report twice (a unit printing a line again) keeps one measurement.
    const StationEvent again =
        StationEvent::measured({"gyroBiasX", 0.2, StationLimit{-0.5, 0.5}, "deg/s", "GYRO_BIAS"});
    // The same measurement name arrives again for `other` with a different value. The count stays
    // at 3, so a repeated report adds no row; which value is kept is not checked here.
    QVERIFY(store.record(other, again, again.toLine()));
    QCOMPARE(count(store, "SELECT COUNT(*) FROM measurements"), 3);
}

void TestStationStore::interruptedRuns() {
    const QString path = m_dir->filePath("s.db");
    QString running;
    QString closed;
    {
        // This store goes out of scope at the closing brace. The reopen below then sees the file
        // as after a restart, with `running` still lacking a verdict.
        StationStore store;
        QString why;
        QVERIFY(store.openLocal(path, &why));
        running = store.beginRun(newRun("a"));
        const StationEvent step = StationEvent::stepEvent("identify", "RUN");
        QVERIFY(store.record(running, step, step.toLine()));
        closed = store.beginRun(newRun("b"));
        recordRun(store, closed, "sn", true);
    }
    StationStore store;
    QString why;
    QVERIFY(store.openLocal(path, &why));
    // Only `running` lacks a verdict, so 1 is returned. The second call finds nothing left to
    // close and returns 0.
    QCOMPARE(store.closeInterrupted(), 1);
    QCOMPARE(store.run(running).status, QString("interrupted"));
    QCOMPARE(store.run(closed).status, QString("PASS"));
    QCOMPARE(store.closeInterrupted(), 0);
    // A run the station ends itself keeps a note of why.
    const QString overrun = store.beginRun(newRun("c"));
    QVERIFY(store.closeRun(overrun, "FAIL", "TIMEOUT", "the station ended the unit: TIMEOUT"));
    QCOMPARE(store.run(overrun).reason, QString("TIMEOUT"));
    QVERIFY(store.transcript(overrun).last().contains("TIMEOUT"));
    // All three runs count: the interrupted one, the passed one and the one the station ended.
    QCOMPARE(store.runsSince({}).size(), 3);
}

void TestStationStore::pushOnce() {
    StationStore local;
    StationStore shared;
    QString why;
    QVERIFY(local.openLocal(m_dir->filePath("local.db"), &why));
    QVERIFY(shared.openLocal(m_dir->filePath("shared.db"), &why));
    const QString id = local.beginRun(newRun("a"));
    recordRun(local, id, "sn", true);
    const QString unfinished = local.beginRun(newRun("b"));
    // The run without a verdict is not offered for pushing. Only the finished run appears.
    QCOMPARE(local.unsyncedRuns(), QStringList{id});
    QVERIFY(local.pushRun(id, shared));
    QVERIFY(local.unsyncedRuns().isEmpty());
    // Pushed again (a copy whose mark was lost): nothing doubles.
    QVERIFY(local.pushRun(id, shared));
    // The shared copy matches one recorded run: five transcript lines and one measurement, despite
    // the second push.
    QCOMPARE(count(shared, "SELECT COUNT(*) FROM runs"), 1);
    QCOMPARE(count(shared, "SELECT COUNT(*) FROM transcript"), 5);
    QCOMPARE(count(shared, "SELECT COUNT(*) FROM measurements"), 1);
    QCOMPARE(shared.run(id).status, QString("PASS"));
    // The unfinished run was never copied, so looking it up in the shared database yields a run
    // with an empty id.
    QVERIFY(shared.run(unfinished).id.isEmpty());
}

void TestStationStore::reportsCarryNoControlCharacters() {
    StationStore store;
    QString why;
    QVERIFY(store.openLocal(m_dir->filePath("c.db"), &why));
    // A link name and a serial number as a faulty scanner or module might give them.
    const QString id = store.beginRun(newRun(QStringLiteral("--serial /dev/pts/9\x01\x1b[31m")));
    recordRun(store, id, QStringLiteral("SN\x07<b>1</b>\x0b"), false);
    for (const StationReport::Format format : {StationReport::Format::Junit, StationReport::Format::Html}) {
        const QString report = StationReport::write(store, {}, format);
        // Only newline may be a control character in either format. A failure prints the offending
        // code point.
        for (const QChar c : report)
            QVERIFY2(c == '\n' || c.category() != QChar::Other_Control,
                     qPrintable(QString::number(c.unicode())));
        // The serial's markup must come out escaped as entities, not as tags.
        QVERIFY(report.contains("SN&lt;b&gt;1&lt;/b&gt;"));
    }
}

void TestStationStore::aMeasurementThatIsNotANumber() {
    StationStore store;
    QString why;
    QVERIFY(store.openLocal(m_dir->filePath("n.db"), &why));
    const QString id = store.beginRun(newRun("a"));
    // Through its line, as the station reads a unit's reports.
    const StationEvent sent = StationEvent::measured({"gyroBiasX", std::numeric_limits<double>::quiet_NaN(),
                                                      StationLimit{-0.5, 0.5}, "deg/s", "GYRO_BIAS"});
    // The NaN value goes through the same text line the station parses, and it is read back as a
    // failed measurement.
    const std::optional<StationEvent> read = StationEvent::fromLine(sent.toLine());
    QVERIFY(read);
    QVERIFY(!read->measurementPassed);
    QVERIFY(store.record(id, *read, sent.toLine()));
    QSqlQuery q(store.database());
    QVERIFY(q.exec("SELECT value, passed FROM measurements") && q.next());
    // NaN is stored as SQL NULL and the row is marked failed.
    QVERIFY(q.value(0).isNull());
    QCOMPARE(q.value(1).toInt(), 0);
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application object. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestStationStore)
#include "tst_stationstore.moc"
