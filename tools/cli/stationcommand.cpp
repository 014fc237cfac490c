/*
 * Implements the "station" command: it takes each action's flags out of the argument list, then
 * runs one of five actions. "run" loads a recipe and builds one unit link per --link. A
 * StationEngine then tests those units while this function pumps the Qt event loop, printing each
 * engine signal as a line until the engine's finished signal arrives. "unit" tests a single module
 * in this process through StationUnit, after checking the recipe files against hashes given on the
 * command line. "report", "history" and "sync" open the record database, by default station.db in
 * the settings directory, and print a report, print a module's runs, or copy queued runs to a
 * shared database.
 */
#include "command.h"
#include "linksession.h"
#include "stationunit.h"

#include "core/settingmanager.h"
#include "core/stationrecipe.h"
#include "station/stationengine.h"
#include "station/stationreport.h"
#include "station/stationstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// The record database that the run, report, history and sync actions use when --db is not given.
QString defaultDatabase() {
    return QDir(SettingManager::instance().configDir()).filePath("station.db");
}

// Takes "--name VALUE" out of args; every occurrence, in order.
QStringList takeAll(QStringList& args, const QString& name, bool* ok) {
    QStringList values;
    // indexOf searches again from the start after each removal, so every occurrence is taken. A
    // flag that is the last argument has no value: ok becomes false and only the flag is removed,
    // so the loop still ends.
    for (int at = args.indexOf(name); at >= 0; at = args.indexOf(name)) {
        if (at + 1 >= args.size()) {
            *ok = false;
            args.removeAt(at);
            continue;
        }
        values << args[at + 1];
        args.erase(args.begin() + at, args.begin() + at + 2);
    }
    return values;
}

// A flag given more than once sets ok to false, but the last value is still returned. An absent
// flag returns the default and leaves ok alone.
QString takeOne(QStringList& args, const QString& name, bool* ok, const QString& otherwise = {}) {
    const QStringList values = takeAll(args, name, ok);
    if (values.size() > 1)
        *ok = false;
    return values.isEmpty() ? otherwise : values.last();
}

bool openStore(StationStore& store, const QString& path, QTextStream& err) {
    QString why;
    // A missing file is reported as holding no station records instead of being handed to
    // openLocal.
    if (!QFileInfo::exists(path)) {
        err << Cli::tr("%1 没有工位记录").arg(path) << '\n';
        return false;
    }
    if (!store.openLocal(path, &why)) {
        err << Cli::tr("无法打开 %1：%2").arg(path, why) << '\n';
        return false;
    }
    return true;
}

// On failure each loader error is printed, prefixed with the recipe path, and recipe is left
// untouched. On success the loaded recipe is copied into it.
bool loadRecipe(const QString& path, StationRecipe* recipe, QTextStream& err) {
    QStringList errors;
    const std::optional<StationRecipe> loaded = StationRecipe::load(path, &errors);
    if (!loaded) {
        for (const QString& line : errors)
            err << path << ": " << line << '\n';
        return false;
    }
    *recipe = *loaded;
    return true;
}

// station unit RECIPE LINK [--scan SN] [--watch-stdin]
int runUnit(QStringList args, QTextStream& out, QTextStream& err) {
    LinkConfig options;
    bool ok = true;
    const QString label = takeOne(args, "--scan", &ok);
    // Three comma-separated hashes, for the recipe, the golden file and the image, in the order of
    // names and held below.
    const QString recorded = takeOne(args, "--sha256", &ok);
    // The station keeps the other end of standard input: when it is gone (killed), so is the
    // unit, instead of holding the module's port with nobody to record its run.
    if (args.removeAll("--watch-stdin") > 0) {
        // The detached thread only reads and discards input. EOF ends the whole process through
        // std::_Exit, which skips destructors and atexit handlers.
        std::thread([] {
            while (std::getchar() != EOF) {
            }
            std::_Exit(ExitFailed);
        }).detach();
    }
    // Link options are taken after the named flags, so the one argument left must be the recipe
    // path.
    if (!ok || !takeLinkOptions(args, options, err) || args.size() != 1) {
        err << usageLine(stationCommand) << '\n';
        return ExitUsage;
    }
    StationRecipe recipe;
    if (!loadRecipe(args[0], &recipe, err))
        return ExitUsage;
    // The station recorded these files with the run: a file edited since is not what it recorded.
    const QStringList names{"recipe", "golden file", "image"};
    const QStringList held{recipe.hash, recipe.goldenHash, recipe.imageHash};
    // With no --sha256 the loop does not run. A list shorter than three yields empty strings from
    // value(): "--sha256 A,B", for example, compares an empty string against the image hash.
    const QStringList hashes = recorded.split(',');
    for (int i = 0; i < held.size() && !recorded.isEmpty(); ++i) {
        if (hashes.value(i) != held[i]) {
            // The mismatch is written to out as a note and a failing verdict, in the same
            // event-line form a unit writes, and no link is ever opened.
            out << StationEvent::note(
                       QStringLiteral("the %1 changed after the station read it").arg(names.value(i)))
                       .toLine()
                << '\n'
                << StationEvent::verdict(false, QStringLiteral("RECIPE_CHANGED")).toLine() << '\n';
            return ExitFailed;
        }
    }
    // StationUnit writes its own events to out; only its boolean result picks the exit code.
    StationUnit unit(recipe, options, label, out);
    return unit.run() ? ExitOk : ExitFailed;
}

// Set by the SIGINT/SIGTERM handler and polled by runStation's wait loop; this atomic flag is all
// the handler touches.
std::atomic<bool> g_stopStation{false};
extern "C" void onStationStop(int) {
    g_stopStation = true;
}

int runStation(QStringList args, QTextStream& out, QTextStream& err) {
    bool ok = true;
    const QStringList links = takeAll(args, "--link", &ok);
    const QStringList labels = takeAll(args, "--scan", &ok);
    const QString operatorName = takeOne(args, "--operator", &ok);
    const QString database = takeOne(args, "--db", &ok, defaultDatabase());
    const QString syncUrl = takeOne(args, "--sync", &ok);
    const QString plugin = takeOne(args, "--plugin", &ok, defaultCanPlugin());
    const QString timeout = takeOne(args, "--unit-timeout", &ok, "600");
    bool timeoutOk = false;
    const int timeoutSeconds = timeout.toInt(&timeoutOk);
    // Rejects a run with no --link, with more --scan than --link, with a timeout that is not a
    // positive integer, or with other than one leftover argument (the recipe).
    if (!ok || args.size() != 1 || links.isEmpty() || labels.size() > links.size() || !timeoutOk ||
        timeoutSeconds <= 0) {
        err << usageLine(stationCommand) << '\n';
        return ExitUsage;
    }
    StationRecipe recipe;
    if (!loadRecipe(args[0], &recipe, err))
        return ExitUsage;
    // Fewer labels than links is allowed unless the recipe requires labels. For example, three
    // links and two scans pass here when labelsRequired is false, and the third unit gets an empty
    // label.
    if (recipe.labelsRequired && labels.size() < links.size()) {
        err << Cli::tr("配方要求每个单元都有标签：%1 个 --link，%2 个 --scan")
                   .arg(links.size())
                   .arg(labels.size())
            << '\n';
        return ExitUsage;
    }
    QVector<StationUnitLink> units;
    // Labels pair with links by position. labels.value(i) gives an empty label past the last
    // --scan.
    for (int i = 0; i < links.size(); ++i) {
        StationUnitLink spec;
        if (!spec.setLink(links[i], plugin)) {
            err << Cli::tr("--link 应为 serial:PORT、can:CHANNEL 或串口：\"%1\"").arg(links[i]) << '\n';
            return ExitUsage;
        }
        spec.scannedLabel = labels.value(i);
        units << spec;
    }

    StationEngine engine;
    QString why;
    if (!engine.openRecords(database, &why)) {
        err << why << '\n';
        return ExitFailed;
    }
    if (engine.interruptedAtOpen() > 0)
        out << QStringLiteral("%1 run(s) cut off earlier closed as interrupted")
                   .arg(engine.interruptedAtOpen())
            << '\n';
    // Seconds become milliseconds: the default 600 becomes 600000.
    engine.setUnitTimeout(timeoutSeconds * 1000);
    engine.setSyncUrl(syncUrl);
    // Units are numbered from 1 in the output, so index 0 prints as "unit 1".
    auto name = [&units](int unit) {
        return QStringLiteral("unit %1 (%2)").arg(unit + 1).arg(units[unit].linkName());
    };
    // The lambdas capture locals by reference. That holds because the engine and the loop below
    // stay in this function until finished fires. RUN results are dropped so that only outcomes
    // print, and each line is flushed at once.
    QObject::connect(&engine, &StationEngine::unitStep,
                     [&](int unit, const QString& step, const QString& result, const QString& reason) {
                         if (result == QLatin1String("RUN"))
                             return;
                         out << name(unit) << ' ' << step << ' ' << result
                             << (reason.isEmpty() ? QString() : ' ' + reason) << '\n';
                         out.flush();
                     });
    QObject::connect(
        &engine, &StationEngine::unitFinished, [&](int unit, const QString& verdict, const QString& reason) {
            out << name(unit) << ' ' << verdict << (reason.isEmpty() ? QString() : ' ' + reason) << '\n';
            out.flush();
        });
    QObject::connect(&engine, &StationEngine::syncFailed, [&](const QString& reason) {
        err << Cli::tr("测试记录留在队列中，等待上传共享数据库：%1").arg(reason) << '\n';
    });
    int passed = 0;
    int failed = 0;
    bool done = false;
    // finished is the only thing that ends the wait loop below, and it carries the final pass and
    // fail counts.
    QObject::connect(&engine, &StationEngine::finished, [&](int p, int f) {
        passed = p;
        failed = f;
        done = true;
    });
    // Earlier runs still queued go up first.
    engine.requestSync();
    // The handlers are installed only after the records are open and the signals are connected, so
    // a signal before this point ends the process the default way.
    std::signal(SIGINT, onStationStop);
    std::signal(SIGTERM, onStationStop);
    engine.start(args[0], recipe, units, operatorName);
    // Each pass waits at most 50 ms for events, so a stop request is seen within about that time.
    // The flag is cleared after cancel so that a later signal cancels again. After a cancel the
    // loop keeps waiting for finished.
    while (!done) {
        if (g_stopStation) {
            engine.cancel();
            g_stopStation = false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // The sync is finished before the totals print.
    engine.finishSync();
    out << QStringLiteral("%1 passed, %2 failed").arg(passed).arg(failed) << '\n';
    // Any failed unit makes the whole command fail.
    return failed == 0 ? ExitOk : ExitFailed;
}

int runReport(QStringList args, QTextStream& out, QTextStream& err) {
    bool ok = true;
    const QString sinceText = takeOne(args, "--since", &ok);
    const QString format = takeOne(args, "--format", &ok);
    const QString database = takeOne(args, "--db", &ok, defaultDatabase());
    QDateTime since;
    if (!sinceText.isEmpty()) {
        // A plain date is a UTC day, and a time without an offset a UTC time, as the records keep
        // them; Qt would read both as local.
        const QDate day = QDate::fromString(sinceText, Qt::ISODate);
        // A date-only text becomes midnight UTC of that day; any other text is parsed as an ISO
        // date-time.
        since = day.isValid() ? day.startOfDay(Qt::UTC) : QDateTime::fromString(sinceText, Qt::ISODate);
        // setTimeSpec keeps the clock fields and relabels them as UTC instead of converting from
        // local time. A text with Z or an explicit offset keeps its own spec.
        if (since.isValid() && since.timeSpec() == Qt::LocalTime)
            since.setTimeSpec(Qt::UTC);
        if (!since.isValid()) {
            err << Cli::tr("--since 应为日期（2026-12-01）或 UTC 时间（2026-12-01T08:00:00Z）") << '\n';
            return ExitUsage;
        }
    }
    // formatNamed must recognise the format. Its result is dereferenced below only after this
    // check.
    if (!ok || !args.isEmpty() || !StationReport::formatNamed(format)) {
        err << usageLine(stationCommand) << '\n';
        return ExitUsage;
    }
    StationStore store;
    if (!openStore(store, database, err))
        return ExitFailed;
    out << StationReport::write(store, since, *StationReport::formatNamed(format));
    return ExitOk;
}

int runHistory(QStringList args, QTextStream& out, QTextStream& err) {
    bool ok = true;
    const QString database = takeOne(args, "--db", &ok, defaultDatabase());
    if (!ok || args.size() != 1) {
        err << usageLine(stationCommand) << '\n';
        return ExitUsage;
    }
    StationStore store;
    if (!openStore(store, database, err))
        return ExitFailed;
    // The serial number is lowercased for the lookup, while the error below echoes it as typed.
    const QVector<StationRun> runs = store.history(args[0].toLower());
    if (runs.isEmpty()) {
        err << Cli::tr("没有 %1 的测试记录").arg(args[0]) << '\n';
        return ExitFailed;
    }
    for (const StationRun& r : runs) {
        // One line per run: start time, status, reason or "-", run id, firmware version, link, and
        // whether it was a first test or which run it retests.
        out << r.started.toString(Qt::ISODate) << ' ' << r.status << ' '
            << (r.reason.isEmpty() ? "-" : r.reason) << ' ' << r.id << ' ' << "firmware " << r.firmwareVersion
            << ' ' << r.link << ' '
            << (r.retestOf.isEmpty() ? QStringLiteral("first") : QStringLiteral("retest of ") + r.retestOf)
            << '\n';
    }
    return ExitOk;
}

// station sync URL [--db PATH], or, beside a running station, --beside-station with the address
// in the environment: then the records are not the sync's to lock or close.
int runSync(QStringList args, QTextStream& out, QTextStream& err) {
    bool ok = true;
    const QString database = takeOne(args, "--db", &ok, defaultDatabase());
    // --beside-station replaces the URL argument, so no positional argument is allowed with it.
    const bool besideStation = args.removeAll("--beside-station") > 0;
    if (!ok || args.size() != (besideStation ? 0 : 1)) {
        err << usageLine(stationCommand) << '\n';
        return ExitUsage;
    }
    const QString url = besideStation ? qEnvironmentVariable(StationEngine::kSyncUrlVariable) : args.value(0);
    // Alone, the records are opened as a station opens them (locked, cut-off runs closed).
    StationEngine engine;
    StationStore besideStore;
    // Only one of the two stores gets opened. store refers to whichever that is, so pushPending
    // below works on the opened one.
    StationStore& store = besideStation ? besideStore : engine.records();
    QString why;
    if (!(besideStation ? besideStore.openLocal(database, &why) : engine.openRecords(database, &why))) {
        err << why << '\n';
        return ExitFailed;
    }
    int copied = 0;
    if (!store.pushPending(url, &copied, &why)) {
        // Alone, the failure is worded as records left in the queue; beside a station the reason
        // is passed through bare.
        err << (besideStation ? why : Cli::tr("测试记录留在队列中，等待上传共享数据库：%1").arg(why)) << '\n';
        return ExitFailed;
    }
    out << QStringLiteral("%1 run(s) copied").arg(copied) << '\n';
    return ExitOk;
}

// A missing or unknown action prints the usage line.
int runStationCommand(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    const QString action = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    if (action == "unit")
        return runUnit(rest, out, err);
    if (action == "run")
        return runStation(rest, out, err);
    if (action == "report")
        return runReport(rest, out, err);
    if (action == "history")
        return runHistory(rest, out, err);
    if (action == "sync")
        return runSync(rest, out, err);
    err << usageLine(stationCommand) << '\n';
    return ExitUsage;
}

} // namespace

// Name, usage text, translatable description and handler. usageLine(stationCommand) prints this
// usage for every argument error above.
const CliCommand stationCommand = {
    "station",
    "run RECIPE --link L [--link L ...] [--scan SN ...] [--operator NAME] [--db PATH] [--sync URL] "
    "[--plugin NAME] [--unit-timeout S] | report [--since DATE] --format csv|junit|html [--db PATH] | "
    "history SN [--db PATH] | sync URL [--db PATH] | unit RECIPE LINK [--scan SN] [--watch-stdin] [--sha256 "
    "RECIPE,GOLDEN,IMAGE]",
    QT_TRANSLATE_NOOP("Cli", "产线工位：在各自的连接上同时为每个模块烧录、配置和自检，每次测试都有记录；报告"
                             "、模块的历史、把测试记录复制到共享的 PostgreSQL 数据库"),
    runStationCommand};
