/*
 * Implements the params command with five actions. runParams strips link options and --tolerance,
 * chooses the action and builds one LinkSession, which each action function opens itself. read
 * sends a named-parameter request and collects the answer from two hubs: the ParamSet page message
 * with the values and the parameter-config log with the final status. import, diff and apply work
 * through ParameterService, and export reads the whole table with readParameterTable. Argument and
 * link-open problems exit 2; most failures after that exit 1.
 */
#include "command.h"
#include "linksession.h"
#include "tableread.h"

#include "core/goldentable.h"
#include "core/parameterdiff.h"
#include "core/parameterfile.h"
#include "core/parameternames.h"
#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "link/goldenapply.h"
#include "link/notifymsgmanager.h"
#include "link/parameterservice.h"
#include "link/recvdatahandlemanager.h"

#include <optional>

namespace {

// read waits up to 60 seconds for a status line.
constexpr int kReadTimeoutMs = 60000;
// These texts are compared exactly with the first item of a LogMsgParamConfig list, so read can
// only finish if the hub sends one of them unchanged.
const QString kReadOk = QStringLiteral("状态：读取数据成功");
const QString kReadFailed = QStringLiteral("状态：读取数据失败");

// The six named parameters and their place in the collected record.
constexpr std::pair<int, int> kNamedParameters[] = {{3, 0}, {4, 12}, {5, 1}, {21, 8}, {25, 9}, {31, 10}};

int readParams(LinkSession& session, QTextStream& out, QTextStream& err) {
    std::optional<ImuParamData> params;
    QString status;
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &session, [&params](int id, const QVariant& var1, const QVariant&) {
                         // Each ParamSet message overwrites the one before, so the last one
                         // received is printed.
                         if (id == PageMessage::ParamSet)
                             params = var1.value<ImuParamData>();
                     });
    QObject::connect(NotifyMsgManager::instance(), &NotifyMsgManager::LogMsgParamConfig, &session,
                     [&status](int, const QStringList& list) {
                         // Any other status text is ignored; the latest matching message wins.
                         if (!list.isEmpty() && (list.first() == kReadOk || list.first() == kReadFailed))
                             status = list.first();
                     });
    if (!session.open(err))
        return ExitUsage;
    // The request is sent only after both handlers are connected, so no reply is lost.
    ParameterService().requestNamedRead();
    if (!session.waitUntil([&status] { return !status.isEmpty(); }, kReadTimeoutMs)) {
        err << Cli::tr("读取未完成") << '\n';
        return ExitFailed;
    }
    // The last value can trail the acknowledgement that ended the sequence.
    session.waitUntil([&params] { return params.has_value(); }, 1000);
    if (params) {
        for (const auto& [index, position] : kNamedParameters)
            out << index << '=' << params->values[position] << '\n';
    }
    out << status << '\n';
    return status == kReadOk ? ExitOk : ExitFailed;
}

// One module's pass of a name:value file, as the parameter setting dialog runs it, without
// questions: a value the module does not acknowledge fails the pass before anything is stored.
// Every line of the file that is not applied is named on stderr; strict refuses the file then.
int importParams(LinkSession& session, const QString& path, bool strict, QTextStream& out, QTextStream& err) {
    const parameterfile::NamedValuesFile file = parameterfile::readNamedValues(path);
    for (const QString& note : file.notes)
        err << path << ": " << note << '\n';
    // Only the values knownValues keeps are sent; the notes are printed first so the user can see
    // which lines were dropped.
    const QMap<quint32, float> values = file.knownValues();
    if (values.isEmpty()) {
        err << QStringLiteral("配置文件格式不正确") << '\n';
        return ExitFailed;
    }
    // --strict is checked before the link opens, so nothing reaches the module.
    if (strict && !file.notes.isEmpty()) {
        err << Cli::tr("--strict：文件中有不会被应用的行；未发送任何内容") << '\n';
        return ExitFailed;
    }
    if (!session.open(err))
        return ExitUsage;
    out << QStringLiteral("状态：正在设置第1个") << '\n';
    out.flush();
    ParameterService service(LinkSession::interrupted);
    const int count = values.size();
    // count is at least 1 here because an empty map already returned. Progress is an integer
    // percent: 3 of 7 done prints 42%.
    const int acknowledged = service.setValues(values, [&out, count](int done) {
        out << QStringLiteral("进度：%1%").arg(done * 100 / count) << '\n';
        out.flush();
    });
    // The values are stored to flash only when every one was acknowledged, so a partial set is
    // never stored.
    if (acknowledged != count) {
        err << QStringLiteral("未能全部设置成功") << '\n';
        return ExitFailed;
    }
    if (!service.storeToFlash()) {
        err << QStringLiteral("存储参数失败") << '\n';
        return ExitFailed;
    }
    out << QStringLiteral("状态：第1个设置成功") << '\n';
    return ExitOk;
}

// The parameter page's export file from a table read.
int exportParams(LinkSession& session, const QString& path, QTextStream& err) {
    if (!session.open(err))
        return ExitUsage;
    QMap<quint32, float> table;
    if (!readParameterTable(&table, err))
        return ExitFailed;
    if (!parameterfile::writeTableExport(path, table)) {
        err << Cli::tr("无法写入 %1").arg(path) << '\n';
        return ExitFailed;
    }
    return ExitOk;
}

QString valueText(float value) {
    // Nine significant digits are enough to give back the same float; 0.1f prints as 0.100000001.
    return QString::number(double(value), 'g', 9);
}

// "index,name,module value,file value" for each row.
void printRows(const ParameterDiff& diff, const QList<quint32>& rows, QTextStream& out) {
    for (quint32 index : rows) {
        const ParameterDiff::Row& row = diff.rows()[int(index)];
        out << index << ',' << parameternames::fileNames().value(int(index)) << ','
            << valueText(row.moduleValue) << ',' << valueText(row.fileValue) << '\n';
    }
}

// The version words of a file saved under another firmware: shown, never written.
void printFirmwareOwn(const ParameterDiff& diff, QTextStream& err) {
    for (quint32 index : diff.firmwareOwn()) {
        const ParameterDiff::Row& row = diff.rows()[int(index)];
        err << Cli::tr("%1,%2: 文件中为 %3（另一固件所存），模块为 %4，不写入")
                   .arg(index)
                   .arg(parameternames::fileNames().value(int(index)), valueText(row.fileValue),
                        valueText(row.moduleValue))
            << '\n';
    }
}

// The module against a golden file: exit 0 equal, 1 different, 2 on any error.
int diffParams(LinkSession& session, const GoldenTable& golden, double tolerance, QTextStream& out,
               QTextStream& err) {
    if (!session.open(err))
        return ExitUsage;
    ParameterService service(LinkSession::interrupted);
    // diff compares the golden table with the module's values read through the service, within the
    // relative tolerance.
    const GoldenApply::Result result = GoldenApply(service, tolerance).diff(golden);
    if (!result.ok) {
        err << result.error << '\n';
        return ExitUsage;
    }
    printRows(result.before, result.before.differing(), out);
    printFirmwareOwn(result.before, err);
    // Differing rows go to stdout as CSV, and the exit is 0 only when the module equals the file.
    return result.before.isEqual() ? ExitOk : ExitFailed;
}

// Writes only what differs, then reads back: exit 0 only when the module then equals the file.
int applyParams(LinkSession& session, const GoldenTable& golden, double tolerance, QTextStream& out,
                QTextStream& err) {
    if (!session.open(err))
        return ExitUsage;
    ParameterService service(LinkSession::interrupted);
    // The written rows and the firmware-own notes are printed even when apply stops with an error,
    // so a partial write is still visible.
    const GoldenApply::Result result = GoldenApply(service, tolerance).apply(golden);
    // What changed: the rows written, with the module's value before and the file's.
    printRows(result.before, result.written, out);
    printFirmwareOwn(result.before, err);
    if (!result.error.isEmpty()) {
        err << result.error << '\n';
        return ExitFailed;
    }
    // A result that is not ok, or a read-back that still differs, lists the remaining rows on
    // stderr.
    if (!result.ok || !result.after.isEqual()) {
        err << Cli::tr("读回后仍不一致:") << '\n';
        printRows(result.after, result.after.differing(), err);
        return ExitFailed;
    }
    return ExitOk;
}

// Takes "--tolerance R" out of args; false, with the reason, for a value that is no number >= 0.
bool takeTolerance(QStringList& args, double* tolerance, QTextStream& err) {
    const int at = args.indexOf("--tolerance");
    if (at < 0)
        return true;
    bool ok = false;
    *tolerance = args.value(at + 1).toDouble(&ok);
    // A missing value reads as an empty string, whose conversion fails: '--tolerance 0.01' sets
    // 0.01, while '--tolerance -1' is refused.
    if (!ok || *tolerance < 0 || at + 1 >= args.size()) {
        err << Cli::tr("--tolerance 需要相对容差，不小于 0 的数") << '\n';
        return false;
    }
    args.erase(args.begin() + at, args.begin() + at + 2);
    return true;
}

int runParams(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments;
    LinkConfig options;
    double tolerance = ParameterDiff::kDefaultTolerance;
    if (!takeLinkOptions(args, options, err) || !takeTolerance(args, &tolerance, err))
        return ExitUsage;
    const QString action = args.value(0);
    // diff and apply need exactly FILE once options are removed; the golden file is read and its
    // notes shown before any link opens.
    if ((action == "diff" || action == "apply") && args.size() == 2) {
        QString error;
        const std::optional<GoldenTable> golden = GoldenTable::read(args[1], &error);
        if (!golden) {
            err << error << '\n';
            return ExitUsage;
        }
        for (const QString& note : golden->notes())
            err << args[1] << ": " << note << '\n';
        LinkSession session(options);
        return action == "diff" ? diffParams(session, *golden, tolerance, out, err)
                                : applyParams(session, *golden, tolerance, out, err);
    }
    if (args.contains("--tolerance")) {
        err << usageLine(paramsCommand) << '\n';
        return ExitUsage;
    }
    // --strict is removed only for import; with any other action it stays and fails the count
    // check.
    const bool strict = action == "import" && args.removeAll(QStringLiteral("--strict")) > 0;
    const bool withFile = action == "import" || action == "export";
    // read takes no file; import and export each take exactly one.
    if (!(action == "read" && args.size() == 1) && !(withFile && args.size() == 2)) {
        err << usageLine(paramsCommand) << '\n';
        return ExitUsage;
    }
    LinkSession session(options);
    if (action == "import")
        return importParams(session, args[1], strict, out, err);
    if (action == "export")
        return exportParams(session, args[1], err);
    return readParams(session, out, err);
}

} // namespace

const CliCommand paramsCommand = {
    "params",
    "read LINK | import [--strict] FILE LINK | export FILE LINK | diff FILE LINK [--tolerance R] | apply "
    "FILE "
    "LINK [--tolerance R]",
    QT_TRANSLATE_NOOP(
        "Cli", "读取六个命名参数（波特率、安装角、零偏、更新率、输出状态、滤波）；设置 name:value "
               "文件中的参数并存储（--strict：文件有任何不会应用的行即拒绝）；把参数表导出为 index,value "
               "行；把参数表与标准文件（index,value 或 name:value）比较，或只写入不同项并读回"),
    runParams};
