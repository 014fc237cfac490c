// The production station's figures, through the station engine as a page drives it, with
// module-sim processes on pseudo-terminals and the real upgrade pacing:
//   flash    four units flashing a 64 KiB image at once against one alone (goal: at most 1.25x)
//   fleet    200 units of configure (golden parameters written and read back) + 1 s self-test,
//            eight at a time: complete records
//   history  `station history` on a database of 100,000 runs (goal: under 50 ms)
// Arguments: the figures to run (default all); fleet:N runs N units.

#include "core/firmwarecipher.h"
#include "core/firmwarekey.h"
#include "core/metatypes.h"
#include "core/stationrecipe.h"
#include "station/stationengine.h"
#include "station/stationstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Helper programs such as module-sim and dazirarav-cli are looked up beside this bench's own
// executable, not on the search path.
QString binPath(const char* name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// True only when the file opened and every byte was written; a short write counts as a failure.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// module-sims as processes of their own, so their pacing does not share this event loop.
class Sims {
public:
    // Starts the simulators one after another; each must print a first line "serial: <path>"
    // within 10 s, and the text after that 8-character prefix is kept as its pseudo-terminal. On
    // the first failure it returns false at once, and the processes already started are still
    // stopped by the destructor.
    bool start(int count, const QStringList& arguments) {
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(binPath("module-sim"), QStringList{"--serial"} + arguments);
            if (!p->waitForStarted() || !p->waitForReadyRead(10000))
                return false;
            const QByteArray line = p->readLine().trimmed();
            if (!line.startsWith("serial: "))
                return false;
            m_paths << QString::fromUtf8(line.mid(8));
            m_processes.push_back(std::move(p));
        }
        return true;
    }
    // Each simulator is asked to stop and waited for up to 5 s, so none outlives a figure, even
    // one that failed early.
    ~Sims() {
        for (auto& p : m_processes) {
            p->terminate();
            p->waitForFinished(5000);
        }
    }
    // One unit link per pseudo-terminal, in start order, with link arguments "--serial <path>" and
    // an empty second field.
    QVector<StationUnitLink> units() const {
        QVector<StationUnitLink> out;
        for (const QString& path : m_paths)
            out.append(StationUnitLink{{"--serial", path}, {}});
        return out;
    }

private:
    // Grows in step with m_paths, so unit i of units() is process i.
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QStringList m_paths;
};

// The JSON is written to disk and loaded through StationRecipe::load, as a station would read it.
// A failed write returns nothing without a message; a failed load prints the loader's errors.
std::optional<StationRecipe> recipeAt(const QString& path, const QByteArray& json) {
    QStringList errors;
    if (!writeFile(path, json))
        return std::nullopt;
    std::optional<StationRecipe> r = StationRecipe::load(path, &errors);
    if (!r)
        std::fprintf(stderr, "recipe: %s\n", qPrintable(errors.join("; ")));
    return r;
}

// Runs the units to their end; the engine's run ids.
QStringList runStation(StationEngine& engine, const QString& recipePath, const StationRecipe& recipe,
                       const QVector<StationUnitLink>& units) {
    // The engine is reused across calls (flashFigure runs it twice), so the connection is removed
    // before returning; otherwise a later finished signal would write through a reference to this
    // call's dead local.
    bool done = false;
    QMetaObject::Connection c =
        QObject::connect(&engine, &StationEngine::finished, [&done](int, int) { done = true; });
    engine.start(recipePath, recipe, units, "bench");
    // Each processEvents call waits at most 100 ms for events before done is checked again.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    QObject::disconnect(c);
    QStringList ids;
    // Run ids are taken by unit position, matching the order of units.
    for (int i = 0; i < units.size(); ++i)
        ids << engine.runId(i);
    return ids;
}

// Only a step that passed has a row here; the difference of the monotonic stamps is divided by
// 1000 to give seconds, and -1 means no such row or a failed query.
double stepSeconds(StationStore& store, const QString& runId, const QString& step) {
    QSqlQuery q(store.database());
    q.prepare(
        "SELECT ended_mono - started_mono FROM steps WHERE run_id = ? AND step = ? AND result = 'PASS'");
    q.addBindValue(runId);
    q.addBindValue(step);
    return q.exec() && q.next() ? q.value(0).toDouble() / 1000.0 : -1;
}

int flashFigure(const QTemporaryDir& dir) {
    QByteArray plain(65536, '\0');
    // Each byte is the low 8 bits of (i * 7919) >> 3, so the image is not all zeros: for i = 1,
    // 7919 >> 3 = 989, whose low byte is 221.
    for (int i = 0; i < plain.size(); ++i)
        plain[i] = char((i * 7919) >> 3);
    plain[5] = 0;
    plain[6] = 1;
    if (!writeFile(dir.filePath("imu.firmware"), FirmwareCipher::encipher(plain, FirmwareKey::current())))
        return 1;
    const QString path = dir.filePath("flash.json");
    const std::optional<StationRecipe> recipe = recipeAt(
        path,
        R"({"station": "bench", "firmware": {"image": "imu.firmware", "version": 1030, "flash": "always"},
                           "selfTest": {"seconds": 0.2, "temperature": {"min": -100}}})");
    if (!recipe)
        return 1;
    StationEngine engine;
    QString why;
    if (!engine.openRecords(dir.filePath("flash.db"), &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    double alone = 0;
    double together = 0;
    // One unit alone first, then four at once, against the same engine and record database. The
    // slowest flash step is compared rather than wall time, so process start-up is left out; for
    // example, 2.0 s alone and 2.4 s together give 1.2, within the goal.
    for (const int count : {1, 4}) {
        Sims sims;
        if (!sims.start(count, {"--static"}))
            return 1;
        QElapsedTimer wall;
        wall.start();
        const QStringList ids = runStation(engine, path, *recipe, sims.units());
        double slowest = 0;
        for (const QString& id : ids) {
            const double s = stepSeconds(engine.records(), id, "flash");
            if (s < 0) {
                std::fprintf(stderr, "a unit did not flash\n");
                return 1;
            }
            slowest = std::max(slowest, s);
        }
        std::printf("flash: %d unit(s) at once: slowest flash step %.2f s, whole run %.2f s\n", count,
                    slowest, wall.elapsed() / 1000.0);
        (count == 1 ? alone : together) = slowest;
    }
    std::printf("flash: four at once / one alone = %.3f (goal <= 1.25)\n", together / alone);
    return together / alone <= 1.25 ? 0 : 1;
}

// The first few incomplete runs of each kind are shown whole, so a failure can be told from its
// transcript rather than guessed from its reason code.
constexpr int kTranscriptsShown = 2;

void printTranscript(StationStore& store, const QString& runId) {
    std::fprintf(stderr, "fleet: transcript of run %s:\n", qPrintable(runId));
    for (const QString& line : store.transcript(runId))
        std::fprintf(stderr, "  %s\n", qPrintable(line.left(300)));
}

// Units run in batches of atOnce, each with fresh simulators; the last batch takes what is left,
// so 20 units at 8 at once run as 8, 8 and 4.
int fleetFigure(const QTemporaryDir& dir, int units, int atOnce) {
    const QString path = dir.filePath("fleet.json");
    // Two parameters the simulated module holds otherwise, so every unit is written and read back.
    if (!writeFile(dir.filePath("golden.txt"), "8,0.5\n9,-0.25\n"))
        return 1;
    const std::optional<StationRecipe> recipe =
        recipeAt(path, R"({"station": "bench", "parameters": {"golden": "golden.txt", "tolerance": 1e-6},
                   "selfTest": {"seconds": 1, "accNorm": {"min": 0.98, "max": 1.02},
                   "gyroBias": {"min": -0.5, "max": 0.5}, "gyroNoise": {"max": 0.2}, "frameLoss": {"max": 5},
                   "temperature": {"min": 10, "max": 50}}})");
    if (!recipe)
        return 1;
    StationEngine engine;
    QString why;
    if (!engine.openRecords(dir.filePath("fleet.db"), &why))
        return 1;
    QElapsedTimer wall;
    wall.start();
    int complete = 0;
    QMap<QString, int> notComplete; // by result and reason
    for (int done = 0; done < units; done += atOnce) {
        Sims sims;
        if (!sims.start(std::min(atOnce, units - done), {"--static", "--gyro-noise", "0.02,0.02,0.02"})) {
            std::fprintf(stderr, "fleet: module-sim did not start\n");
            return 1;
        }
        for (const QString& id : runStation(engine, path, *recipe, sims.units())) {
            const StationRun run = engine.records().run(id);
            const QVector<QStringList> steps = engine.records().steps(id);
            // Each step row holds the step name in column 0 and its result in column 1; value()
            // gives an empty string for a short row, which counts as neither RUN nor PASS.
            const bool stepsClosed = std::none_of(steps.begin(), steps.end(),
                                                  [](const QStringList& s) { return s.value(1) == "RUN"; });
            const bool configured = std::any_of(steps.begin(), steps.end(), [](const QStringList& s) {
                return s.value(0) == "configure" && s.value(1) == "PASS";
            });
            // A record is complete only when the run passed, configure passed, the end time is
            // set, a serial number was stored, no step is left at RUN, and the last transcript
            // line carries a "verdict" key.
            if (run.status == "PASS" && configured && run.ended.isValid() && !run.serialNumber.isEmpty() &&
                stepsClosed && engine.records().transcript(id).last().contains("\"verdict\""))
                ++complete;
            else if (++notComplete[run.status + ' ' + run.reason] <= kTranscriptsShown)
                printTranscript(engine.records(), id);
        }
    }
    // Throughput is units over wall time: 200 units in 300 s give 40 units/min.
    const double seconds = wall.elapsed() / 1000.0;
    std::printf("fleet: %d units, %d at once: %d complete records in %.1f s (%.1f units/min)\n", units,
                atOnce, complete, seconds, units * 60.0 / seconds);
    for (auto it = notComplete.cbegin(); it != notComplete.cend(); ++it)
        std::printf("fleet: not complete: %d runs %s\n", it.value(), qPrintable(it.key()));
    return complete == units ? 0 : 1;
}

// The scoped block fills the database with one store and ends it before a second store is opened
// for the timed queries.
int historyFigure(const QTemporaryDir& dir) {
    const QString path = dir.filePath("history.db");
    constexpr int kRuns = 100000;
    constexpr int kUnits = 20000;
    {
        StationStore store;
        QString why;
        if (!store.openLocal(path, &why))
            return 1;
        QSqlDatabase db = store.database();
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO runs (id, station, serial, started_utc, ended_utc, status, reason, link) "
                  "VALUES (?, 'bench', ?, ?, ?, ?, ?, '--serial /dev/ttyUSB0')");
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-365);
        // Runs are 300 s apart from a year back. Serials cycle through 20,000 units, so each
        // serial has 5 runs, and every run with i divisible by 7 is a FAIL with a reason.
        for (int i = 0; i < kRuns; ++i) {
            const QDateTime t = start.addSecs(i * 300);
            q.addBindValue(QStringLiteral("run-%1").arg(i));
            // The unit number as 24 hex digits, zero-padded; 12345 becomes ...0003039, whose runs
            // are i = 12345, 32345, 52345, 72345 and 92345.
            q.addBindValue(QStringLiteral("%1").arg(i % kUnits, 24, 16, QChar('0')));
            q.addBindValue(t.toString(Qt::ISODateWithMs));
            q.addBindValue(t.addSecs(40).toString(Qt::ISODateWithMs));
            q.addBindValue(i % 7 ? "PASS" : "FAIL");
            q.addBindValue(i % 7 ? "" : "GYRO_BIAS");
            q.exec();
        }
        db.commit();
    }
    const QString serial = QStringLiteral("%1").arg(12345, 24, 16, QChar('0'));
    StationStore store;
    QString why;
    store.openLocal(path, &why);
    QElapsedTimer timer;
    timer.start();
    constexpr int kQueries = 100;
    int found = 0;
    // The time is averaged over 100 queries; found / kQueries is the number of runs one query
    // returns.
    for (int i = 0; i < kQueries; ++i)
        found += store.history(serial).size();
    const double perQuery = timer.nsecsElapsed() / 1e6 / kQueries;
    timer.restart();
    QProcess cli;
    cli.start(binPath("dazirarav-cli"), {"station", "history", serial, "--db", path});
    cli.waitForFinished(30000);
    // This time includes starting the command-line process; it is printed, but only the per-query
    // time decides the result.
    const double command = timer.nsecsElapsed() / 1e6;
    const int lines = cli.readAllStandardOutput().count('\n');
    std::printf(
        "history: %d runs in the database, %d of this unit: %.3f ms a query; the whole command (process "
        "start included) %.1f ms, %d lines (goal: under 50 ms)\n",
        kRuns, found / kQueries, perQuery, command, lines);
    return perQuery < 50 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    registerMetaTypes();
    // Names run in the order given, and unknown names are skipped. "fleet:50" runs 50 units;
    // "fleet", or a count that is zero or unreadable, gives 200, always 8 at once.
    QStringList figures = app.arguments().mid(1);
    if (figures.isEmpty())
        figures = QStringList{"flash", "fleet", "history"};
    QTemporaryDir dir;
    // Each figure returns 1 on failure, so this counts failed figures; all share one temporary
    // directory, under file names distinct per figure.
    int failures = 0;
    for (const QString& figure : figures) {
        if (figure == "flash")
            failures += flashFigure(dir);
        else if (figure.startsWith("fleet"))
            failures += fleetFigure(
                dir, figure.section(':', 1).toInt() > 0 ? figure.section(':', 1).toInt() : 200, 8);
        else if (figure == "history")
            failures += historyFigure(dir);
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
