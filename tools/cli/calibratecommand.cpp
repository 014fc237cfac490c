#include "command.h"
#include "linksession.h"

#include "core/benchcalibration.h"
#include "core/pacing.h"
#include "core/parameternames.h"
#include "core/versiontext.h"
#include "link/benchcalibrator.h"
#include "link/calibrationrecord.h"
#include "link/parameterservice.h"

#include <QDateTime>
#include <optional>

namespace {

struct KindChoice {
    const char* name;
    BenchCalibration::Kind kind;
};
const KindChoice kCalibrationKinds[] = {{"gyro", BenchCalibration::Kind::Gyro},
                                        {"accel", BenchCalibration::Kind::Accel},
                                        {"level", BenchCalibration::Kind::Level}};

// Takes "--name VALUE" out of args; false with the reason on err when the value is missing.
bool takeValue(QStringList& args, const QString& name, std::optional<QString>* value, QTextStream& err) {
    const int at = args.indexOf(name);
    if (at < 0)
        return true;
    if (at + 1 >= args.size()) {
        err << cliTr("%1 needs a value").arg(name) << '\n';
        return false;
    }
    *value = args[at + 1];
    args.erase(args.begin() + at, args.begin() + at + 2);
    return true;
}

void printResult(const BenchCalibration::Result& r, QTextStream& out) {
    for (const BenchCalibration::Channel& c : r.channels) {
        out << QStringLiteral("%1 %2 ±%3 %4 (σ %5, n %6)")
                   .arg(c.name)
                   .arg(c.value, 0, 'f', 5)
                   .arg(c.interval, 0, 'f', 5)
                   .arg(c.unit)
                   .arg(c.deviation, 0, 'g', 3)
                   .arg(c.count)
            << '\n';
    }
    if (r.kind == BenchCalibration::Kind::Accel) {
        out << QStringLiteral("scale %1 %2 %3, residual %4 g")
                   .arg(r.scale[0], 0, 'f', 5)
                   .arg(r.scale[1], 0, 'f', 5)
                   .arg(r.scale[2], 0, 'f', 5)
                   .arg(r.residual, 0, 'f', 5)
            << '\n';
    }
}

void printWrite(const BenchCalibrator::WriteOutcome& w, QTextStream& out) {
    for (auto it = w.written.cbegin(); it != w.written.cend(); ++it) {
        out << cliTr("写入 %1,%2,%3,%4")
                   .arg(it.key())
                   .arg(parameternames::fileNames().value(it.key()))
                   .arg(double(w.before.value(it.key())), 0, 'g', 9)
                   .arg(double(it.value()), 0, 'g', 9)
            << '\n';
    }
    for (const BenchCalibration::VerifyRow& row : w.verification.rows) {
        out << cliTr("验证 %1 期望 %2 实测 %3 容限 %4 %5")
                   .arg(row.name)
                   .arg(row.expected, 0, 'f', 5)
                   .arg(row.measured, 0, 'f', 5)
                   .arg(row.tolerance, 0, 'f', 5)
                   .arg(row.passed ? cliTr("通过") : cliTr("未通过"))
            << '\n';
    }
}

int runCalibrate(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments;
    LinkOptions options;
    if (!takeLinkOptions(args, options, err))
        return ExitUsage;
    const bool write = args.removeAll("--write") > 0;
    std::optional<QString> secondsText, recordDir;
    if (!takeValue(args, "--seconds", &secondsText, err) || !takeValue(args, "--record-dir", &recordDir, err))
        return ExitUsage;
    if (args.size() != 1) {
        err << usageLine(calibrateCommand) << '\n';
        return ExitUsage;
    }
    const KindChoice* choice = nullptr;
    for (const KindChoice& k : kCalibrationKinds) {
        if (args.first() == QLatin1String(k.name))
            choice = &k;
    }
    if (!choice) {
        err << cliTr("\"%1\" is not a calibration: gyro, accel or level").arg(args.first()) << '\n';
        return ExitUsage;
    }
    qint64 stillMs = BenchCalibration::defaultStillMs(choice->kind);
    if (secondsText) {
        bool ok = false;
        const double seconds = secondsText->toDouble(&ok);
        if (!ok || seconds <= 0 || seconds > 3600) {
            err << cliTr("--seconds: \"%1\" is not a number of seconds from 0 to 3600").arg(*secondsText)
                << '\n';
            return ExitUsage;
        }
        stillMs = qint64(seconds * 1000);
    }

    LinkSession session(options);
    if (!session.open(err))
        return ExitUsage;
    ParameterService service(LinkSession::interrupted);
    VersionPayload version;
    if (!service.askVersion(&version,
                            int(Pacing::fromEnvironment().timeout(ParameterService::kVersionTimeoutMs)))) {
        err << cliTr("no version message within 5 s: is the module connected and powered?") << '\n';
        return ExitFailed;
    }
    const QString serialNumber = versionTexts(version).serialNumber;

    BenchCalibrator calibrator(LinkSession::interrupted, {[&out](const QString& text) {
                                                              out << text << '\n';
                                                              out.flush();
                                                          },
                                                          {}});
    const QDateTime started = QDateTime::currentDateTime();
    const BenchCalibrator::Measurement measured = calibrator.measure(choice->kind, stillMs);
    printResult(measured.result, out);
    std::optional<BenchCalibrator::WriteOutcome> written;
    if (measured.ok && write) {
        written = calibrator.writeAndVerify(measured.result, stillMs);
        printWrite(*written, out);
    }
    out.flush();

    int code = ExitOk;
    if (!measured.ok) {
        err << cliTr("标定失败：%1").arg(measured.failure) << '\n';
        code = ExitFailed;
    } else if (written) {
        if (written->status == BenchCalibrator::WriteOutcome::Status::Verified) {
            out << written->text << '\n';
        } else {
            err << written->text << '\n';
            code = ExitFailed;
        }
    }
    if (!measured.stopped) {
        QString error;
        const QString path =
            CalibrationRecord::save(recordDir.value_or(CalibrationRecord::defaultDirectory()), serialNumber,
                                    started, stillMs, measured, written, &error);
        if (path.isEmpty()) {
            err << cliTr("标定记录未能保存：%1").arg(error) << '\n';
            code = ExitFailed;
        } else {
            out << cliTr("标定记录：%1").arg(path) << '\n';
        }
    }
    return code;
}

} // namespace

const CliCommand calibrateCommand = {
    "calibrate", "gyro|accel|level [--seconds N] [--write] [--record-dir DIR] LINK",
    "measure the gyro bias, the accelerometer on six faces or the mounting level at rest; with --write "
    "write the entries, check that they took, and put the old ones back when not",
    runCalibrate};
