/*
 * Runs a bench calibration of one kind (gyro, accel or level) over a link. Arguments are parsed
 * first, then the module's version is read to learn its serial number. BenchCalibrator measures
 * while the module stays still, and with --write it writes the result, verifies it and prints each
 * change. Unless the run was stopped, a calibration record is saved. The exit code combines the
 * measurement, write and save outcomes.
 */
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
    // Only the first occurrence is taken. A repeated option leaves its second copy in args, and
    // the later size check turns that into a usage error.
    const int at = args.indexOf(name);
    if (at < 0)
        return true;
    if (at + 1 >= args.size()) {
        err << Cli::tr("%1 缺少取值").arg(name) << '\n';
        return false;
    }
    *value = args[at + 1];
    // Both the option name and its value are removed, so only the kind is left for the size check.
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

// Each written key gets one line showing its key, its file name, and the values before and after
// to nine significant digits. One line then follows for each verification row.
void printWrite(const BenchCalibrator::WriteOutcome& w, QTextStream& out) {
    for (auto it = w.written.cbegin(); it != w.written.cend(); ++it) {
        out << QStringLiteral("写入 %1,%2,%3,%4")
                   .arg(it.key())
                   .arg(parameternames::fileNames().value(it.key()))
                   .arg(double(w.before.value(it.key())), 0, 'g', 9)
                   .arg(double(it.value()), 0, 'g', 9)
            << '\n';
    }
    for (const BenchCalibration::VerifyRow& row : w.verification.rows) {
        out << QStringLiteral("验证 %1 期望 %2 实测 %3 容限 %4 %5")
                   .arg(row.name)
                   .arg(row.expected, 0, 'f', 5)
                   .arg(row.measured, 0, 'f', 5)
                   .arg(row.tolerance, 0, 'f', 5)
                   .arg(row.passed ? QStringLiteral("通过") : QStringLiteral("未通过"))
            << '\n';
    }
}

int runCalibrate(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments;
    LinkConfig options;
    if (!takeLinkOptions(args, options, err))
        return ExitUsage;
    // removeAll drops every --write, so repeating the flag is harmless.
    const bool write = args.removeAll("--write") > 0;
    std::optional<QString> secondsText, recordDir;
    if (!takeValue(args, "--seconds", &secondsText, err) || !takeValue(args, "--record-dir", &recordDir, err))
        return ExitUsage;
    if (args.size() != 1) {
        err << usageLine(calibrateCommand) << '\n';
        return ExitUsage;
    }
    const KindChoice* choice = nullptr;
    // The names are distinct, so at most one entry matches.
    for (const KindChoice& k : kCalibrationKinds) {
        if (args.first() == QLatin1String(k.name))
            choice = &k;
    }
    if (!choice) {
        err << Cli::tr("\"%1\" 不是标定类型：gyro、accel 或 level").arg(args.first()) << '\n';
        return ExitUsage;
    }
    qint64 stillMs = BenchCalibration::defaultStillMs(choice->kind);
    if (secondsText) {
        bool ok = false;
        const double seconds = secondsText->toDouble(&ok);
        // The accepted range is (0, 3600] seconds, and it replaces the kind's default, for example
        // 2.5 becomes 2500 ms.
        if (!ok || seconds <= 0 || seconds > 3600) {
            err << Cli::tr("--seconds：\"%1\" 不是 0 到 3600 的秒数").arg(*secondsText) << '\n';
            return ExitUsage;
        }
        stillMs = qint64(seconds * 1000);
    }

    LinkSession session(options);
    if (!session.open(err))
        return ExitUsage;
    ParameterService service(LinkSession::interrupted);
    VersionPayload version;
    // The version timeout is scaled by the Pacing read from the environment.
    if (!service.askVersion(&version,
                            int(Pacing::fromEnvironment().timeout(ParameterService::kVersionTimeoutMs)))) {
        err << Cli::tr("5 秒内没有收到版本信息：模块是否已连接并上电？") << '\n';
        return ExitFailed;
    }
    // The serial number read here names the saved calibration record.
    const QString serialNumber = versionTexts(version).serialNumber;

    // Each progress text is flushed as it arrives, so it shows while the measurement is running.
    // The second handler is left empty.
    BenchCalibrator calibrator(LinkSession::interrupted, {[&out](const QString& text) {
                                                              out << text << '\n';
                                                              out.flush();
                                                          },
                                                          {}});
    // The start time is taken before measuring, so the record holds when the still period began.
    const QDateTime started = QDateTime::currentDateTime();
    const BenchCalibrator::Measurement measured = calibrator.measure(choice->kind, stillMs);
    printResult(measured.result, out);
    std::optional<BenchCalibrator::WriteOutcome> written;
    // Writing happens only after a good measurement, and only when --write was given.
    if (measured.ok && write) {
        written = calibrator.writeAndVerify(measured.result, stillMs);
        printWrite(*written, out);
    }
    out.flush();

    int code = ExitOk;
    if (!measured.ok) {
        err << Cli::tr("标定失败：%1").arg(measured.failure) << '\n';
        code = ExitFailed;
    } else if (written) {
        // Any write status other than Verified sends its text to err and fails the command.
        if (written->status == BenchCalibrator::WriteOutcome::Status::Verified) {
            out << written->text << '\n';
        } else {
            err << written->text << '\n';
            code = ExitFailed;
        }
    }
    // An interrupted run saves no record. Otherwise a record is saved even when the measurement
    // failed.
    if (!measured.stopped) {
        QString error;
        const QString path =
            CalibrationRecord::save(recordDir.value_or(CalibrationRecord::defaultDirectory()), serialNumber,
                                    started, stillMs, measured, written, &error);
        // An empty path means the save failed. That fails the command even when the calibration
        // itself succeeded.
        if (path.isEmpty()) {
            err << Cli::tr("标定记录未能保存：%1").arg(error) << '\n';
            code = ExitFailed;
        } else {
            out << QStringLiteral("标定记录：%1").arg(path) << '\n';
        }
    }
    return code;
}

} // namespace

const CliCommand calibrateCommand = {
    "calibrate", "gyro|accel|level [--seconds N] [--write] [--record-dir DIR] LINK",
    QT_TRANSLATE_NOOP("Cli", "静止时测量陀螺零偏、六面加速度计或安装水平；加 --write "
                             "时写入参数项，检查是否生效，未生效则写回原值"),
    runCalibrate};
