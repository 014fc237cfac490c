/*
 * Turns a station's stored records into one report text, as CSV, JUnit XML or an HTML page.
 * StationReport::write reads the finished runs once from the StationStore and builds
 * StationStatistics from them together with their measurements; the same run list then feeds the
 * report. CSV shows only the figures. JUnit and HTML also list each run. Text that comes from
 * records passes through xml() before it goes into markup, and HTML headings go through Qt
 * translation first.
 */
#include "stationreport.h"

#include "stationstore.h"

#include <QCoreApplication>

namespace {

// Six significant digits in the shortest form, e.g. 3.14159265 gives "3.14159" and 1234567 gives
// "1.23457e+06".
QString number(double v) {
    return QString::number(v, 'g', 6);
}

// An absent value becomes an empty string, so its CSV field or HTML cell stays blank rather than
// showing a zero.
QString optionalNumber(const std::optional<double>& v) {
    return v ? number(*v) : QString();
}

// Every row has the header's eleven fields. Summary and reason rows put their count in the fourth
// field, and measurement rows fill all of them.
QString csvReport(const StationStatistics& s) {
    QString text = QStringLiteral("kind,name,unit,count,min,mean,max,deviation,low,high,cpk\n");
    auto summary = [&text](const QString& name, int count) {
        text += QStringLiteral("summary,%1,,%2,,,,,,,\n").arg(name).arg(count);
    };
    summary("runs", s.runs());
    summary("passed", s.passed());
    summary("failed", s.failed());
    summary("interrupted", s.interrupted());
    summary("stopped", s.stopped());
    summary("first runs", s.firstRuns());
    summary("first runs passed", s.firstRunsPassed());
    // The yield is written into the mean column as a fraction, such as 0.95, and not as a
    // percentage as the HTML page shows it.
    text += QStringLiteral("summary,first pass yield,,,,%1,,,,,\n").arg(optionalNumber(s.firstPassYield()));
    for (auto it = s.failuresByReason().cbegin(); it != s.failuresByReason().cend(); ++it)
        text += QStringLiteral("reason,%1,,%2,,,,,,,\n").arg(it.key()).arg(it.value());
    for (const StationStatistics::Spread& m : s.spreads()) {
        // The multi-argument arg calls fill consecutive placeholders. Name and unit take %1 and %2
        // and the count takes %3. The six numbers take %4 to %9, covering min, mean, max,
        // deviation, low and high, and the Cpk fills %10.
        text += QStringLiteral("measurement,%1,%2,%3,%4,%5,%6,%7,%8,%9,%10\n")
                    .arg(m.name, m.unit)
                    .arg(m.count)
                    .arg(number(m.min), number(m.mean), number(m.max), number(m.deviation),
                         optionalNumber(m.limit.low), optionalNumber(m.limit.high))
                    .arg(optionalNumber(m.cpk));
    }
    return text;
}

// Text from outside (a scanned label, a module's answer) as XML and HTML take it: escaped, and
// without control characters, which XML forbids and which would garble a line of the page.
QString xml(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        // Tab, line feed and carriage return are also Other_Control, so a multi-line answer comes
        // out as one run-together line.
        if (c.category() != QChar::Other_Control)
            kept += c;
    }
    return kept.toHtmlEscaped();
}

// Each stored run becomes one testcase. The suite totals are taken from the statistics and are not
// counted from the testcases.
QString junitReport(const QVector<StationRun>& runs, const StationStatistics& s) {
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    text += QStringLiteral("<testsuites tests=\"%1\" failures=\"%2\" errors=\"%3\" skipped=\"%4\">\n")
                .arg(s.runs())
                .arg(s.failed())
                .arg(s.interrupted())
                .arg(s.stopped());
    text += QStringLiteral("  <testsuite name=\"station\" tests=\"%1\" failures=\"%2\" errors=\"%3\" "
                           "skipped=\"%4\">\n")
                .arg(s.runs())
                .arg(s.failed())
                .arg(s.interrupted())
                .arg(s.stopped());
    text +=
        QStringLiteral("    <properties><property name=\"first pass yield\" value=\"%1\"/></properties>\n")
            .arg(optionalNumber(s.firstPassYield()));
    for (const StationRun& r : runs) {
        // The elapsed time is measured from start to end, e.g. 1234 ms gives "1.234". A run
        // without a valid end time reports 0.000.
        const double seconds = r.ended.isValid() ? double(r.started.msecsTo(r.ended)) / 1000.0 : 0.0;
        // When no serial number was read, the link stands in the testcase name so that it is not
        // blank. The run id follows it and keeps the names distinct.
        text += QStringLiteral("    <testcase classname=\"%1.%2\" name=\"%3 %4\" time=\"%5\">")
                    .arg(xml(r.station), xml(r.recipeName),
                         xml(r.serialNumber.isEmpty() ? r.link : r.serialNumber), xml(r.id))
                    .arg(seconds, 0, 'f', 3);
        // FAIL becomes a failure and "stopped" becomes skipped. Any other status except PASS, such
        // as "interrupted", becomes an error whose message is the status and whose type is the
        // reason. A PASS case stays empty.
        if (r.status == QLatin1String("FAIL"))
            text += QStringLiteral("<failure message=\"%1\" type=\"%1\"/>").arg(xml(r.reason));
        else if (r.status == QLatin1String("stopped"))
            text += QStringLiteral("<skipped message=\"%1\"/>").arg(xml(r.reason));
        else if (r.status != QLatin1String("PASS"))
            text += QStringLiteral("<error message=\"%1\" type=\"%2\"/>").arg(xml(r.status), xml(r.reason));
        text += QStringLiteral("</testcase>\n");
    }
    text += QStringLiteral("  </testsuite>\n</testsuites>\n");
    return text;
}

// Builds a single self-contained page with inline CSS. It has a summary paragraph and then three
// tables: failure reasons, measurement spreads and the run log.
QString htmlReport(const QVector<StationRun>& runs, const StationStatistics& s) {
    // The context passed to translate must equal the one given to QT_TRANSLATE_NOOP, so that the
    // extracted source text finds its translation. The result is then escaped like any other text.
    auto say = [](const char* text) { return xml(QCoreApplication::translate("StationReport", text)); };
    const QString title = say(QT_TRANSLATE_NOOP("StationReport", "产线工位报告"));
    QString text =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                       "<style>td,th{padding:2px 8px;text-align:left}.FAIL{color:#b00}.PASS{color:#070}"
                       "</style></head><body>\n<h1>%1</h1>\n")
            .arg(title);
    // Each chained arg replaces the lowest-numbered placeholder still left, so the values go in
    // numeric order and not in the order they appear in the sentence. Runs fill %1 through
    // interrupted %4, the yield %5, first runs passed %6, first runs %7, and the final stopped
    // count fills %8. A yield of 0.953 shows as "95.3 %".
    text += QStringLiteral("<p>%1</p>\n")
                .arg(say(QT_TRANSLATE_NOOP("StationReport", "测试 %1 次：合格 %2，不合格 %3，中断 %4，停止 "
                                                            "%8。直通率：%5（%7 个模块中 %6 个一次合格）。"))
                         .arg(s.runs())
                         .arg(s.passed())
                         .arg(s.failed())
                         .arg(s.interrupted())
                         .arg(s.firstPassYield()
                                  ? QStringLiteral("%1 %").arg(*s.firstPassYield() * 100, 0, 'f', 1)
                                  : "-")
                         .arg(s.firstRunsPassed())
                         .arg(s.firstRuns())
                         .arg(s.stopped()));
    const QString reason = say(QT_TRANSLATE_NOOP("StationReport", "原因"));
    text += QStringLiteral("<h2>%1</h2>\n<table><tr><th>%2</th><th>%3</th></tr>\n")
                .arg(say(QT_TRANSLATE_NOOP("StationReport", "不合格原因")), reason,
                     say(QT_TRANSLATE_NOOP("StationReport", "次数")));
    for (auto it = s.failuresByReason().cbegin(); it != s.failuresByReason().cend(); ++it)
        text += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n").arg(xml(it.key())).arg(it.value());
    text += QStringLiteral("</table>\n<h2>%1</h2>\n<table><tr><th>%2</th><th>%3</th><th>%4</th>"
                           "<th>%5</th><th>%6</th><th>%7</th><th>%8</th><th>%9</th><th>Cpk</th></tr>\n")
                .arg(say(QT_TRANSLATE_NOOP("StationReport", "测量值")),
                     say(QT_TRANSLATE_NOOP("StationReport", "名称")),
                     say(QT_TRANSLATE_NOOP("StationReport", "单位")),
                     say(QT_TRANSLATE_NOOP("StationReport", "数量")),
                     say(QT_TRANSLATE_NOOP("StationReport", "最小")),
                     say(QT_TRANSLATE_NOOP("StationReport", "平均")),
                     say(QT_TRANSLATE_NOOP("StationReport", "最大")),
                     say(QT_TRANSLATE_NOOP("StationReport", "下限")),
                     say(QT_TRANSLATE_NOOP("StationReport", "上限")));
    // Unlike the CSV, this table has no deviation column.
    for (const StationStatistics::Spread& m : s.spreads()) {
        text +=
            QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td>"
                           "<td>%8</td><td>%9</td></tr>\n")
                .arg(xml(m.name), xml(m.unit))
                .arg(m.count)
                .arg(number(m.min), number(m.mean), number(m.max), optionalNumber(m.limit.low),
                     optionalNumber(m.limit.high), optionalNumber(m.cpk));
    }
    text += QStringLiteral("</table>\n<h2>%1</h2>\n<table><tr><th>%2</th><th>%3</th><th>%4</th><th>%5</th>"
                           "<th>%6</th></tr>\n")
                .arg(say(QT_TRANSLATE_NOOP("StationReport", "测试记录")),
                     say(QT_TRANSLATE_NOOP("StationReport", "开始（UTC）")),
                     say(QT_TRANSLATE_NOOP("StationReport", "序列号")),
                     say(QT_TRANSLATE_NOOP("StationReport", "连接")),
                     say(QT_TRANSLATE_NOOP("StationReport", "结果")), reason);
    for (const StationRun& r : runs) {
        // The escaped status also serves as the cell's class, so only the exact values FAIL and
        // PASS pick up the red or green style.
        text +=
            QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td class=\"%4\">%4</td><td>%5</td></tr>\n")
                .arg(r.started.toString(Qt::ISODate), xml(r.serialNumber), xml(r.link), xml(r.status),
                     xml(r.reason));
    }
    text += QStringLiteral("</table>\n</body></html>\n");
    return text;
}

} // namespace

// The match is exact and case-sensitive. Any other name, including "CSV", gives nullopt.
std::optional<StationReport::Format> StationReport::formatNamed(const QString& name) {
    if (name == QLatin1String("csv"))
        return Format::Csv;
    if (name == QLatin1String("junit"))
        return Format::Junit;
    if (name == QLatin1String("html"))
        return Format::Html;
    return std::nullopt;
}

namespace {

// A run counts as a first run only when it has a serial number and is not a retest of an earlier
// run. The measurements come from their own query, which uses the same since bound.
StationStatistics statisticsOf(StationStore& store, const QVector<StationRun>& runs, const QDateTime& since) {
    StationStatistics statistics;
    for (const StationRun& r : runs)
        statistics.addRun(r.status, r.reason, r.retestOf.isEmpty() && !r.serialNumber.isEmpty());
    for (const StationMeasurementRow& row : store.measurementsSince(since))
        statistics.addMeasurement(row.measurement.name, row.measurement.unit, row.measurement.value,
                                  row.measurement.limit);
    return statistics;
}

} // namespace

// This does the same work as write without producing any text, for callers that need only the
// figures.
StationStatistics StationReport::statistics(StationStore& store, const QDateTime& since) {
    return statisticsOf(store, store.runsSince(since), since);
}

// The runs are read once and shared by the statistics and the report, so the listed runs and the
// figures come from the same result.
QString StationReport::write(StationStore& store, const QDateTime& since, Format format) {
    const QVector<StationRun> runs = store.runsSince(since);
    const StationStatistics statistics = statisticsOf(store, runs, since);
    switch (format) {
    case Format::Csv:
        return csvReport(statistics);
    case Format::Junit:
        return junitReport(runs, statistics);
    case Format::Html:
        // HTML is produced after the switch, so any value that none of the cases return for also
        // yields the page.
        break;
    }
    return htmlReport(runs, statistics);
}
