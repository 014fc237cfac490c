/*
 * Analyses the noise of a recorded IMU file without any link. Arguments give the kind, the file,
 * an output directory that is created if needed, and an optional rate or PSD segment length. The
 * sample period comes from --rate or else from the recording's time stamps. "allan" writes a
 * NoiseReport's files and exits with failure unless every fit succeeded. "psd" writes a Welch
 * spectrum to psd.csv.
 */
#include "command.h"

#include "core/imuseries.h"
#include "core/noisereport.h"
#include "core/welchpsd.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

struct AnalyzeArgs {
    QString kind; // allan or psd
    QString file;
    QString outDir;
    double rate = 0;    // Hz; 0: from the time stamps
    size_t segment = 0; // psd only; 0: the default
};

// FILE and the options may come in any order after the kind. The parse fails on an unknown option,
// an option with no value after it, a second file, or --segment with allan. For example, "psd
// rec.bin --out o --segment 8" fails because the segment is under 16.
bool parseArgs(const QStringList& args, AnalyzeArgs* parsed) {
    if (args.size() < 2 || (args[0] != QLatin1String("allan") && args[0] != QLatin1String("psd")))
        return false;
    parsed->kind = args[0];
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--out") && hasValue)
            parsed->outDir = QDir::fromNativeSeparators(args[++i]);
        else if (a == QLatin1String("--rate") && hasValue)
            parsed->rate = args[++i].toDouble(&ok), ok = ok && parsed->rate > 0;
        else if (a == QLatin1String("--segment") && hasValue && parsed->kind == QLatin1String("psd"))
            parsed->segment = size_t(args[++i].toULongLong(&ok)), ok = ok && parsed->segment >= 16;
        else if (!a.startsWith(QLatin1String("--")) && parsed->file.isEmpty())
            parsed->file = QDir::fromNativeSeparators(a);
        else
            return false;
        if (!ok)
            return false;
    }
    // Both FILE and --out are required, while rate and segment stay 0 to mean their defaults.
    return !parsed->file.isEmpty() && !parsed->outDir.isEmpty();
}

// Prints what the figures stand on: samples, time base, gaps, module restarts and the file's size.
void printBasis(const ImuSeries& series, double tau0, const QString& file, QTextStream& out) {
    out << QStringLiteral("%1: %2 bytes, %3 samples over %4 s, sample period %5 s, %6 gaps")
               .arg(file)
               .arg(QFileInfo(file).size())
               .arg(series.size())
               .arg(series.durationSeconds(), 0, 'f', 1)
               .arg(tau0, 0, 'g', 6)
               .arg(series.gapCount());
    if (series.segmentCount() > 1)
        out << QStringLiteral(", %1 segments (the module restarted)").arg(series.segmentCount());
    out << '\n';
}

int runAnalyze(const QStringList& args, QTextStream& out, QTextStream& err) {
    AnalyzeArgs a;
    if (!parseArgs(args, &a)) {
        err << usageLine(analyzeCommand) << '\n';
        return ExitUsage;
    }
    if (!QDir().mkpath(a.outDir)) {
        err << Cli::tr("%1：无法创建目录").arg(a.outDir) << '\n';
        return ExitUsage;
    }
    ImuSeries series;
    QString error;
    if (!ImuSeries::readRecording(a.file, &series, &error)) {
        err << error << '\n';
        return ExitFailed;
    }
    // An explicit rate overrides the time stamps, for example --rate 200 gives tau0 = 0.005 s.
    const double tau0 = a.rate > 0 ? 1.0 / a.rate : series.samplePeriod();
    // Writing the test as !(tau0 > 0) also rejects NaN. Fewer than three samples are refused the
    // same way.
    if (!(tau0 > 0) || series.size() < 3) {
        err << Cli::tr("%1：时间戳得不出采样周期，请用 --rate HZ 给出采样率").arg(a.file) << '\n';
        return ExitFailed;
    }
    printBasis(series, tau0, a.file, out);

    if (a.kind == QLatin1String("allan")) {
        const NoiseReport report = NoiseReport::analyse(series, tau0);
        if (!report.writeFiles(a.outDir, &error)) {
            err << error << '\n';
            return ExitFailed;
        }
        for (const QString& line : report.summaryLines())
            out << line << '\n';
        out << a.outDir << "/allan.csv\n" << a.outDir << "/imu.yaml\n";
        for (const QString& line : report.warnings())
            err << Cli::tr("警告：") << line << '\n';
        // Even when some fit failed, the files are written and listed first, and only the exit
        // code reports the failure.
        return report.allFitted() ? ExitOk : ExitFailed;
    }
    const size_t segment = a.segment ? a.segment : WelchPsd::defaultSegment(series.size());
    // A segment longer than the whole series cannot form even one Welch segment.
    if (segment > series.size()) {
        err << Cli::tr("%1：样本数不足一段（%2）").arg(a.file).arg(segment) << '\n';
        return ExitFailed;
    }
    const QString path = a.outDir + QStringLiteral("/psd.csv");
    QSaveFile file(path);
    const QByteArray csv = WelchPsd::csv(series, 1.0 / tau0, segment);
    // QSaveFile writes to a temporary file and replaces psd.csv only on commit. A failed open, a
    // short write or a failed commit therefore leaves any earlier psd.csv in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        err << Cli::tr("无法写入文件：%1（%2）").arg(path, file.errorString()) << '\n';
        return ExitFailed;
    }
    out << QStringLiteral("segment %1 samples, resolution %2 Hz")
               .arg(segment)
               .arg(1.0 / tau0 / double(segment), 0, 'g', 6)
        << '\n'
        << path << '\n';
    return ExitOk;
}

} // namespace

const CliCommand analyzeCommand = {
    "analyze", "allan|psd FILE --out DIR [--rate HZ] [--segment N]",
    QT_TRANSLATE_NOOP("Cli", "记录的噪声：Allan 方差（allan.csv、imu.yaml）或 Welch 功率谱密度（psd.csv）"),
    runAnalyze};
