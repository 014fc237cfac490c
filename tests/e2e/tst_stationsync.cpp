// Station runs copied to a shared PostgreSQL database: a real server from Debian's package,
// taken down between two station runs and brought back; every run arrives there once.

#include "station/stationstore.h"
#include "support/clirun.h"
#include "support/postgresserver.h"
#include "support/simulatorprocess.h"

#include <QSqlQuery>
#include <QtTest>
#include <array>
#include <atomic>
#include <csignal>
#include <thread>

namespace {

constexpr int kStationTimeoutMs = 60000;

// Returns the first column of the first row as an int, or -1 when the query fails or yields no
// row, so a missing table or a broken connection fails a QCOMPARE instead of reading as zero.
int count(StationStore& store, const QString& sql) {
    QSqlQuery q(store.database());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

// A recipe whose self-test runs for the given seconds; its path, empty when it was not written.
QString writeRecipe(const QTemporaryDir& dir, double seconds) {
    QFile recipe(dir.filePath("r.json"));
    // The seconds are formatted with QString::arg, so 0.3 becomes "0.3" and 4 becomes "4". The
    // temperature limit is the only self-test check in this recipe.
    const QByteArray json = QStringLiteral(R"({"station": "line A", "selfTest": {"seconds": %1, )"
                                           R"("temperature": {"min": 10, "max": 50}}})")
                                .arg(seconds)
                                .toUtf8();
    // Returns the file's own path only when the whole JSON was written; the callers test for an
    // empty result.
    return recipe.open(QIODevice::WriteOnly) && recipe.write(json) == json.size() ? recipe.fileName()
                                                                                  : QString();
}

} // namespace

class TestStationSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serverDownThenBack();
    void aStalledServerHoldsUpNoUnit();
    void stationsOpenAFreshServerAtOnce();
};

// Three runs of one station against one simulator: the first while the server is up, the second
// while it is stopped, and the third after it restarts. The third run carries the queued run up
// along with its own.
void TestStationSync::serverDownThenBack() {
    if (!PostgresServer::available())
        QSKIP("Debian's postgresql package is not installed");
    PostgresServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString recipe = writeRecipe(dir, 0.3);
    QVERIFY(!recipe.isEmpty());
    SimulatorProcess sim({"--serial", "--static"});
    QVERIFY(sim.start());
    const QString db = dir.filePath("station.db");
    const QStringList station{"station", "run", recipe,   "--link",    sim.serialPath(),
                              "--db",    db,    "--sync", server.url()};

    CliRun run = runCli(station, kStationTimeoutMs);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    // Empty stderr means the run went straight to the shared database with no queue warning.
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));

    // Down: the run is recorded here and waits.
    QVERIFY2(server.stop(), qPrintable(server.error()));
    run = runCli(station, kStationTimeoutMs);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    // With the server stopped, the run still exits 0; only the queue message on stderr tells that
    // it is held locally.
    QVERIFY2(run.err.contains("测试记录留在队列中，等待上传共享数据库"), qPrintable(run.err));

    // Back: the queued run goes up before this station's own.
    QVERIFY2(server.start(), qPrintable(server.error()));
    run = runCli(station, kStationTimeoutMs);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    // A manual sync after the third run finds nothing left, which proves the third run flushed the
    // queued one.
    run = runCli({"station", "sync", server.url(), "--db", db});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.trimmed(), QString("0 run(s) copied"));

    StationStore local;
    StationStore shared;
    QString why;
    QVERIFY(local.openLocal(db, &why));
    QVERIFY2(shared.openRemote(server.url(), &why), qPrintable(why));
    QCOMPARE(count(shared, "SELECT COUNT(*) FROM runs"), 3);
    // Three distinct ids among three rows means no run was uploaded twice, including the one that
    // waited in the queue.
    QCOMPARE(count(shared, "SELECT COUNT(DISTINCT id) FROM runs"), 3);
    QCOMPARE(count(shared, "SELECT COUNT(*) FROM runs WHERE status = 'PASS' AND station = 'line A'"), 3);
    QCOMPARE(count(shared, "SELECT COUNT(*) FROM transcript"),
             count(local, "SELECT COUNT(*) FROM transcript"));
    QCOMPARE(count(shared, "SELECT COUNT(*) FROM steps"), count(local, "SELECT COUNT(*) FROM steps"));
    // One measurement per run: the temperature limit is the only check in the recipe.
    QCOMPARE(count(shared, "SELECT COUNT(*) FROM measurements"), 3);
    QCOMPARE(count(local, "SELECT COUNT(*) FROM runs WHERE synced = 0"), 0);
}

void TestStationSync::aStalledServerHoldsUpNoUnit() {
    if (!PostgresServer::available())
        QSKIP("Debian's postgresql package is not installed");
    PostgresServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A four-second self-test keeps unit 2 busy while the server is frozen.
    const QString recipe = writeRecipe(dir, 4);
    QVERIFY(!recipe.isEmpty());
    // Unit 1 fails at once (its label is another module's) and its run goes up; then the server
    // hangs, and unit 2 still ends and is recorded here.
    SimulatorProcess quick({"--serial", "--static"});
    SimulatorProcess slow({"--serial", "--static"});
    QVERIFY(quick.start());
    QVERIFY(slow.start());
    const QString db = dir.filePath("station.db");
    QProcess station;
    // The scan value "other" does not match the first module's label, so unit 1 fails
    // LABEL_MISMATCH at once while unit 2 goes on.
    station.start(cliPath(), {"station", "run", recipe, "--link", quick.serialPath(), "--scan", "other",
                              "--link", slow.serialPath(), "--db", db, "--sync", server.url()});
    QByteArray out;
    QVERIFY(QTest::qWaitFor(
        [&] {
            out += station.readAllStandardOutput();
            // Stopping on process exit as well keeps a station that ends early from holding the
            // wait for the full timeout.
            return out.contains("FAIL LABEL_MISMATCH\n") || station.state() == QProcess::NotRunning;
        },
        kStationTimeoutMs));
    StationStore shared;
    QString why;
    QVERIFY2(shared.openRemote(server.url(), &why), qPrintable(why));
    QVERIFY(
        QTest::qWaitFor([&] { return count(shared, "SELECT COUNT(*) FROM runs") == 1; }, kStationTimeoutMs));
    const QList<qint64> stalled = server.processIds();
    for (const qint64 pid : stalled)
        ::kill(pid_t(pid), SIGSTOP);
    const bool ended = station.waitForFinished(kStationTimeoutMs);
    for (const qint64 pid : stalled)
        ::kill(pid_t(pid), SIGCONT);
    QVERIFY(ended);
    out += station.readAllStandardOutput();
    const QString err = QString::fromUtf8(station.readAllStandardError());
    QVERIFY2(out.contains(QStringLiteral("unit 2 (--serial %1) PASS\n").arg(slow.serialPath()).toUtf8()),
             out.constData());
    QVERIFY2(err.contains("测试记录留在队列中，等待上传共享数据库"), qPrintable(err));
    StationStore local;
    QVERIFY(local.openLocal(db, &why));
    // Unit 2 passed but its run stayed unsynced, queued behind the frozen server.
    QCOMPARE(count(local, "SELECT COUNT(*) FROM runs WHERE synced = 0 AND status = 'PASS'"), 1);
    // The shared database knows the unit of the run it holds.
    QCOMPARE(count(shared, "SELECT COUNT(*) FROM units"), 1);
}

QTEST_GUILESS_MAIN(TestStationSync)
#include "tst_stationsync.moc"

void TestStationSync::stationsOpenAFreshServerAtOnce() {
    if (!PostgresServer::available())
        QSKIP("Debian's postgresql package is not installed");
    PostgresServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // A line's stations start together: each makes the schema on a server that has none yet.
    constexpr int kStations = 6;
    // Each thread writes only its own slot, and the slots are read after every join.
    std::array<QString, kStations> errors;
    std::atomic<int> ready{0};
    std::vector<std::thread> stations;
    for (int i = 0; i < kStations; ++i)
        stations.emplace_back([&, i] {
            StationStore store;
            // The spin on ready works as a barrier, so all six openRemote calls hit the empty
            // server together and race to create the schema.
            ++ready;
            while (ready < kStations)
                std::this_thread::yield();
            QString why;
            if (!store.openRemote(server.url(), &why))
                errors[size_t(i)] = why.isEmpty() ? QStringLiteral("refused") : why;
        });
    for (std::thread& station : stations)
        station.join();
    for (const QString& error : errors)
        QVERIFY2(error.isEmpty(), qPrintable(error));
    StationStore shared;
    QString why;
    QVERIFY2(shared.openRemote(server.url(), &why), qPrintable(why));
    // A count of 0 rather than -1 shows that the runs table exists after the concurrent opens.
    QCOMPARE(count(shared, "SELECT COUNT(*) FROM runs"), 0);
}
