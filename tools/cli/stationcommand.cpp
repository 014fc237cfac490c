#include "command.h"
#include "linksession.h"
#include "stationunit.h"

#include "core/settingmanager.h"
#include "core/stationrecipe.h"
#include "core/stationstatistics.h"
#include "link/stationengine.h"
#include "link/stationstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

QString defaultDatabase() {
    return QDir(SettingManager::instance().configDir()).filePath("station.db");
}

// Takes "--name VALUE" out of args; every occurrence, in order.
QStringList takeAll(QStringList& args, const QString& name, bool* ok) {
    QStringList values;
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

QString takeOne(QStringList& args, const QString& name, bool* ok, const QString& otherwise = {}) {
    const QStringList values = takeAll(args, name, ok);
    if (values.size() > 1)
        *ok = false;
    return values.isEmpty() ? otherwise : values.last();
}

bool openStore(StationStore& store, const QString& path, QTextStream& err) {
    QString why;
    if (!QFileInfo::exists(path)) {
        err << cliTr("no station records at %1").arg(path) << '\n';
        return false;
    }
    if (!store.openLocal(path, &why)) {
        err << cliTr("cannot open %1: %2").arg(path, why) << '\n';
        return false;
    }
    return true;
}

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
    LinkOptions options;
    bool ok = true;
    const QString label = takeOne(args, "--scan", &ok);
    // The station keeps the other end of standard input: when it is gone (killed), so is the
    // unit, instead of holding the module's port with nobody to record its run.
    if (args.removeAll("--watch-stdin") > 0) {
        std::thread([] {
            while (std::getchar() != EOF) {
            }
            std::_Exit(ExitFailed);
        }).detach();
    }
    if (!ok || !takeLinkOptions(args, options, err) || args.size() != 1) {
        err << usageLine(stationCommand) << '\n';
        return ExitUsage;
    }
    StationRecipe recipe;
    if (!loadRecipe(args[0], &recipe, err))
        return ExitUsage;
    StationUnit unit(recipe, options, label, out);
    return unit.run() ? ExitOk : ExitFailed;
}

// "serial:PORT", "can:CHANNEL" or a bare serial port, as the unit runner's LINK options.
bool linkArguments(const QString& link, const QString& plugin, QStringList* arguments) {
    if (link.startsWith("can:")) {
        *arguments = QStringList{"--can", link.mid(4), "--plugin", plugin};
        return link.size() > 4;
    }
    const QString port = link.startsWith("serial:") ? link.mid(7) : link;
    *arguments = QStringList{"--serial", port};
    return !port.isEmpty();
}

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
    const QString plugin = takeOne(args, "--plugin", &ok, "peakcan");
    const QString timeout = takeOne(args, "--unit-timeout", &ok, "600");
    bool timeoutOk = false;
    const int timeoutSeconds = timeout.toInt(&timeoutOk);
    if (!ok || args.size() != 1 || links.isEmpty() || labels.size() > links.size() || !timeoutOk ||
        timeoutSeconds <= 0) {
        err << usageLine(stationCommand) << '\n';
        return ExitUsage;
    }
    StationRecipe recipe;
    if (!loadRecipe(args[0], &recipe, err))
        return ExitUsage;
    QVector<StationUnitSpec> units;
    for (int i = 0; i < links.size(); ++i) {
        StationUnitSpec spec;
        if (!linkArguments(links[i], plugin, &spec.linkArguments)) {
            err << cliTr("--link wants serial:PORT, can:CHANNEL or a serial port: \"%1\"").arg(links[i])
                << '\n';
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
        out << cliTr("%1 run(s) cut off earlier closed as interrupted").arg(engine.interruptedAtOpen())
            << '\n';
    engine.setUnitTimeout(timeoutSeconds * 1000);
    engine.setSyncUrl(syncUrl);
    auto name = [&units](int unit) {
        return QStringLiteral("unit %1 (%2)").arg(unit + 1).arg(units[unit].linkName());
    };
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
        err << cliTr("runs stay queued for the shared database: %1").arg(reason) << '\n';
    });
    int passed = 0;
    int failed = 0;
    bool done = false;
    QObject::connect(&engine, &StationEngine::finished, [&](int p, int f) {
        passed = p;
        failed = f;
        done = true;
    });
    // Earlier runs still queued go up first.
    if (!syncUrl.isEmpty() && !engine.syncPending(&why))
        err << cliTr("runs stay queued for the shared database: %1").arg(why) << '\n';
    std::signal(SIGINT, onStationStop);
    std::signal(SIGTERM, onStationStop);
    engine.start(args[0], recipe, units, operatorName);
    while (!done) {
        if (g_stopStation) {
            engine.cancel();
            g_stopStation = false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    out << cliTr("%1 passed, %2 failed").arg(passed).arg(failed) << '\n';
    return failed == 0 ? ExitOk : ExitFailed;
}

QString number(double v) {
    return QString::number(v, 'g', 6);
}

QString optionalNumber(const std::optional<double>& v) {
    return v ? number(*v) : QString();
}

QString csvReport(const StationStatistics& s) {
    QString text = QStringLiteral("kind,name,unit,count,min,mean,max,deviation,low,high,cpk\n");
    auto summary = [&text](const QString& name, int count) {
        text += QStringLiteral("summary,%1,,%2,,,,,,,\n").arg(name).arg(count);
    };
    summary("runs", s.runs());
    summary("passed", s.passed());
    summary("failed", s.failed());
    summary("interrupted", s.interrupted());
    summary("first runs", s.firstRuns());
    summary("first runs passed", s.firstRunsPassed());
    text += QStringLiteral("summary,first pass yield,,,,%1,,,,,\n").arg(optionalNumber(s.firstPassYield()));
    for (auto it = s.failuresByReason().cbegin(); it != s.failuresByReason().cend(); ++it)
        text += QStringLiteral("reason,%1,,%2,,,,,,,\n").arg(it.key()).arg(it.value());
    for (const StationStatistics::Spread& m : s.spreads()) {
        text += QStringLiteral("measurement,%1,%2,%3,%4,%5,%6,%7,%8,%9,%10\n")
                    .arg(m.name, m.unit)
                    .arg(m.count)
                    .arg(number(m.min), number(m.mean), number(m.max), number(m.deviation),
                         optionalNumber(m.limit.low), optionalNumber(m.limit.high))
                    .arg(optionalNumber(m.cpk));
    }
    return text;
}

QString xml(const QString& text) {
    return text.toHtmlEscaped();
}

QString junitReport(const QVector<StationRun>& runs, const StationStatistics& s) {
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    text += QStringLiteral("<testsuites tests=\"%1\" failures=\"%2\" errors=\"%3\">\n")
                .arg(s.runs())
                .arg(s.failed())
                .arg(s.interrupted());
    text += QStringLiteral("  <testsuite name=\"station\" tests=\"%1\" failures=\"%2\" errors=\"%3\">\n")
                .arg(s.runs())
                .arg(s.failed())
                .arg(s.interrupted());
    text +=
        QStringLiteral("    <properties><property name=\"first pass yield\" value=\"%1\"/></properties>\n")
            .arg(optionalNumber(s.firstPassYield()));
    for (const StationRun& r : runs) {
        const double seconds = r.ended.isValid() ? double(r.started.msecsTo(r.ended)) / 1000.0 : 0.0;
        text += QStringLiteral("    <testcase classname=\"%1.%2\" name=\"%3 %4\" time=\"%5\">")
                    .arg(xml(r.station), xml(r.recipeName),
                         xml(r.serialNumber.isEmpty() ? r.link : r.serialNumber), xml(r.id))
                    .arg(seconds, 0, 'f', 3);
        if (r.status == QLatin1String("FAIL"))
            text += QStringLiteral("<failure message=\"%1\" type=\"%1\"/>").arg(xml(r.reason));
        else if (r.status != QLatin1String("PASS"))
            text += QStringLiteral("<error message=\"%1\" type=\"%2\"/>").arg(xml(r.status), xml(r.reason));
        text += QStringLiteral("</testcase>\n");
    }
    text += QStringLiteral("  </testsuite>\n</testsuites>\n");
    return text;
}

QString htmlReport(const QVector<StationRun>& runs, const StationStatistics& s) {
    QString text =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Station report</title>"
                       "<style>td,th{padding:2px 8px;text-align:left}.FAIL{color:#b00}.PASS{color:#070}"
                       "</style></head><body>\n<h1>Station report</h1>\n");
    text +=
        QStringLiteral(
            "<p>Runs %1: %2 passed, %3 failed, %4 interrupted. First pass yield: %5 (%6 of %7 units).</p>\n")
            .arg(s.runs())
            .arg(s.passed())
            .arg(s.failed())
            .arg(s.interrupted())
            .arg(s.firstPassYield() ? QStringLiteral("%1 %").arg(*s.firstPassYield() * 100, 0, 'f', 1) : "-")
            .arg(s.firstRunsPassed())
            .arg(s.firstRuns());
    text += QStringLiteral("<h2>Failures by reason</h2>\n<table><tr><th>Reason</th><th>Runs</th></tr>\n");
    for (auto it = s.failuresByReason().cbegin(); it != s.failuresByReason().cend(); ++it)
        text += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n").arg(xml(it.key())).arg(it.value());
    text +=
        QStringLiteral("</table>\n<h2>Measurements</h2>\n<table><tr><th>Name</th><th>Unit</th><th>Count</th>"
                       "<th>Min</th><th>Mean</th><th>Max</th><th>Low</th><th>High</th><th>Cpk</th></tr>\n");
    for (const StationStatistics::Spread& m : s.spreads()) {
        text +=
            QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td>"
                           "<td>%8</td><td>%9</td></tr>\n")
                .arg(xml(m.name), xml(m.unit))
                .arg(m.count)
                .arg(number(m.min), number(m.mean), number(m.max), optionalNumber(m.limit.low),
                     optionalNumber(m.limit.high), optionalNumber(m.cpk));
    }
    text += QStringLiteral("</table>\n<h2>Runs</h2>\n<table><tr><th>Started (UTC)</th><th>Serial number</th>"
                           "<th>Link</th><th>Result</th><th>Reason</th></tr>\n");
    for (const StationRun& r : runs) {
        text +=
            QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td class=\"%4\">%4</td><td>%5</td></tr>\n")
                .arg(r.started.toString(Qt::ISODate), xml(r.serialNumber), xml(r.link), xml(r.status),
                     xml(r.reason));
    }
    text += QStringLiteral("</table>\n</body></html>\n");
    return text;
}

int runReport(QStringList args, QTextStream& out, QTextStream& err) {
    bool ok = true;
    const QString sinceText = takeOne(args, "--since", &ok);
    const QString format = takeOne(args, "--format", &ok);
    const QString database = takeOne(args, "--db", &ok, defaultDatabase());
    QDateTime since;
    if (!sinceText.isEmpty()) {
        since = QDateTime::fromString(sinceText, Qt::ISODate);
        if (!since.isValid())
            since = QDate::fromString(sinceText, Qt::ISODate).startOfDay(Qt::UTC);
        if (!since.isValid()) {
            err << cliTr("--since wants a date (2026-12-01) or a UTC time (2026-12-01T08:00:00Z)") << '\n';
            return ExitUsage;
        }
    }
    if (!ok || !args.isEmpty() || !QStringList{"csv", "junit", "html"}.contains(format)) {
        err << usageLine(stationCommand) << '\n';
        return ExitUsage;
    }
    StationStore store;
    if (!openStore(store, database, err))
        return ExitFailed;
    const QVector<StationRun> runs = store.runsSince(since);
    StationStatistics statistics;
    for (const StationRun& r : runs)
        statistics.addRun(r.status, r.reason, r.retestOf.isEmpty() && !r.serialNumber.isEmpty());
    for (const StationMeasurementRow& row : store.measurementsSince(since))
        statistics.addMeasurement(row.measurement.name, row.measurement.unit, row.measurement.value,
                                  row.measurement.limit);
    if (format == "csv")
        out << csvReport(statistics);
    else if (format == "junit")
        out << junitReport(runs, statistics);
    else
        out << htmlReport(runs, statistics);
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
    const QVector<StationRun> runs = store.history(args[0].toLower());
    if (runs.isEmpty()) {
        err << cliTr("no run of %1").arg(args[0]) << '\n';
        return ExitFailed;
    }
    for (const StationRun& r : runs) {
        out << r.started.toString(Qt::ISODate) << ' ' << r.status << ' '
            << (r.reason.isEmpty() ? "-" : r.reason) << ' ' << r.id << ' ' << "firmware " << r.firmwareVersion
            << ' ' << r.link << ' '
            << (r.retestOf.isEmpty() ? QStringLiteral("first") : QStringLiteral("retest of ") + r.retestOf)
            << '\n';
    }
    return ExitOk;
}

int runSync(QStringList args, QTextStream& out, QTextStream& err) {
    bool ok = true;
    const QString database = takeOne(args, "--db", &ok, defaultDatabase());
    if (!ok || args.size() != 1) {
        err << usageLine(stationCommand) << '\n';
        return ExitUsage;
    }
    StationEngine engine;
    QString why;
    if (!engine.openRecords(database, &why)) {
        err << why << '\n';
        return ExitFailed;
    }
    engine.setSyncUrl(args[0]);
    const int queued = engine.records().unsyncedRuns().size();
    if (!engine.syncPending(&why)) {
        err << cliTr("runs stay queued for the shared database: %1").arg(why) << '\n';
        return ExitFailed;
    }
    out << cliTr("%1 run(s) copied").arg(queued) << '\n';
    return ExitOk;
}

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

const CliCommand stationCommand = {
    "station",
    "run RECIPE --link L [--link L ...] [--scan SN ...] [--operator NAME] [--db PATH] [--sync URL] "
    "[--plugin NAME] [--unit-timeout S] | report [--since DATE] --format csv|junit|html [--db PATH] | "
    "history SN [--db PATH] | sync URL [--db PATH] | unit RECIPE LINK [--scan SN] [--watch-stdin]",
    "production station: flash, configure and self-test every module on its link at once, each run recorded; "
    "reports, a module's history, copying runs to a shared PostgreSQL database",
    runStationCommand};
