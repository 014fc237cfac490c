/*
 * Runs the stream command. It opens one LinkSession per link and prints each AHRS record that
 * arrives as a CSV row on out, with the link text in front when there are several links. A single
 * handler on RecvDataHandleManager's SignalLinkMessage is connected before any link opens, so the
 * header goes out with the first record or after opening, whichever comes first. With --record,
 * each module is recorded to its own file, named by its serial number and one shared start time.
 * When the wait ends, the recordings stop and each link's integrity figures go to err. The exit is
 * ExitFailed when any link delivered no records.
 */
#include "command.h"
#include "linksession.h"

#include "core/ahrsrow.h"
#include "core/protocolids.h"
#include "link/modulelink.h"
#include "link/recvdatahandlemanager.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Bounds how long startRecordings waits for every module's version. Without a serial number no
// file name can be made, so a module still silent after this time fails the command.
constexpr int kVersionWaitMs = 5000;

// A text as one comma-separated field: quoted when it holds a comma, a quote or a line end.
QByteArray csvField(const QString& text) {
    // Text with none of the four characters comes back as its UTF-8 bytes unchanged. Otherwise
    // inner quotes are doubled and the whole field is wrapped, so a,"b" becomes "a,""b""".
    QByteArray field = text.toUtf8();
    if (!field.contains(',') && !field.contains('"') && !field.contains('\n') && !field.contains('\r'))
        return field;
    field.replace('"', "\"\"");
    return '"' + field + '"';
}

struct StreamOptions {
    QList<LinkConfig> links;
    // -1 means no limit, and runStream then waits the largest int of milliseconds. An empty
    // recordDir means no recording.
    int seconds = -1;
    QString recordDir;
};

bool takeStreamOptions(const QStringList& arguments, StreamOptions& options, QTextStream& err) {
    QStringList args = arguments;
    // takeLinkList removes the link arguments first. What is left must be option and value pairs,
    // for example "--seconds 10 --record out".
    if (!takeLinkList(args, options.links, err))
        return false;
    for (int i = 0; i < args.size(); i += 2) {
        // An odd word at the end or an unknown option gives the usage line. A repeated option
        // keeps its last value.
        if (i + 1 >= args.size() || (args[i] != "--seconds" && args[i] != "--record")) {
            err << usageLine(streamCommand) << '\n';
            return false;
        }
        if (args[i] == "--record") {
            options.recordDir = args[i + 1];
            continue;
        }
        bool ok = false;
        options.seconds = args[i + 1].toInt(&ok);
        // Zero and negative counts are rejected, so seconds is either positive or still -1.
        if (!ok || options.seconds <= 0) {
            err << Cli::tr("--seconds：\"%1\" 不是正整数").arg(args[i + 1]) << '\n';
            return false;
        }
    }
    return true;
}

// Each module's recording, named by its serial number and the one start time of them all.
bool startRecordings(const std::vector<std::unique_ptr<LinkSession>>& sessions, const QString& dir,
                     QTextStream& err) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir)) {
        err << Cli::tr("无法建立文件夹 %1").arg(dir) << '\n';
        return false;
    }
    auto versionsKnown = [&sessions] {
        for (const auto& session : sessions)
            if (session->link().context()->serialNumber().isEmpty())
                return false;
        return true;
    };
    // The result is not checked here, because the loop below reports each session whose serial
    // number is still empty.
    LinkSession::waitUntil(versionsKnown, kVersionWaitMs);
    // A single timestamp is taken for all modules, so the recordings of one run share the start
    // part of their names.
    const QString started = QDateTime::currentDateTime().toString("yyyy-MM-dd_HH-mm-ss");
    for (const auto& session : sessions) {
        const QString serialNumber = session->link().context()->serialNumber();
        if (serialNumber.isEmpty()) {
            err << Cli::tr("%1 上没有收到版本信息：记录文件以模块序列号命名")
                       .arg(session->link().config().linkText())
                << '\n';
            return false;
        }
        // Each file is <serial>_<start>.dat inside dir.
        session->link().switchRecording(RecordingFiles::Main, true,
                                        QDir(dir).filePath(serialNumber + "_" + started + ".dat"));
    }
    return true;
}

int runStream(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    StreamOptions options;
    if (!takeStreamOptions(arguments, options, err))
        return ExitUsage;
    std::vector<std::unique_ptr<LinkSession>> sessions;
    for (const LinkConfig& link : options.links)
        sessions.push_back(std::make_unique<LinkSession>(link));
    // With several links each row starts with the link it came from.
    const bool oneLink = sessions.size() == 1;
    // Maps each link's context id to its quoted link text plus a comma. The handler uses it as the
    // row prefix and as a filter: messages from links outside this run find no entry and are
    // skipped.
    QHash<quint64, QByteArray> linkFields;
    for (const auto& session : sessions)
        linkFields.insert(session->link().context()->id(),
                          csvField(session->link().config().linkText()) + ',');
    // Records can arrive while the links are still being opened.
    bool headerWritten = false;
    auto writeHeaderOnce = [&] {
        if (!headerWritten)
            out << (oneLink ? QByteArray() : QByteArrayLiteral("link,")) << ahrsRowHeader();
        headerWritten = true;
    };
    // The first session is the connection's context object, so the handler is disconnected when
    // that session is destroyed.
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalLinkMessage,
                     sessions.front().get(),
                     [&](quint64 link, int id, const QVariant& var1, const QVariant&) {
                         const auto field = linkFields.constFind(link);
                         if (id != PageMessage::AhrsRecord || field == linkFields.cend())
                             return;
                         writeHeaderOnce();
                         if (!oneLink)
                             out << *field;
                         out << ahrsRow(var1.value<AhrsData>());
                         // Flushing every row lets a reader of the pipe see each record as it
                         // arrives.
                         out.flush();
                     });
    for (const auto& session : sessions)
        if (!session->open(err))
            return ExitUsage;
    // Writes the header even when no record has come yet, so out always starts with it.
    writeHeaderOnce();
    if (!options.recordDir.isEmpty() && !startRecordings(sessions, options.recordDir, err))
        return ExitFailed;
    // The predicate is never true, so the wait lasts the whole time unless waitUntil returns for
    // another reason.
    LinkSession::waitUntil([] { return false; },
                           options.seconds > 0 ? options.seconds * 1000 : std::numeric_limits<int>::max());
    // The recordings are stopped before the figures are read, so the files are closed when the
    // command ends.
    if (!options.recordDir.isEmpty())
        for (const auto& session : sessions)
            session->link().switchRecording(RecordingFiles::Main, false);
    out.flush();
    int silent = 0;
    for (const auto& session : sessions) {
        const LinkContext& link = *session->link().context();
        const LinkIntegrityFigures figures = link.integrity.figures();
        // A link with zero records counts as silent, and any silent link makes the exit
        // ExitFailed. With one link only this message is written, not the figures line.
        if (figures.records == 0) {
            ++silent;
            if (!oneLink)
                err << session->link().config().linkText() << ": ";
            err << Cli::tr("没有收到测量数据") << '\n';
        }
        // Standard output holds the rows alone; each link's figures go beside the messages.
        if (!oneLink)
            err << QStringLiteral("%1 %2: %3 records, %4 missing, %5 CRC errors, %6 bytes received")
                       .arg(session->link().config().linkText(), link.serialNumber())
                       .arg(figures.records)
                       .arg(figures.missingSamples)
                       .arg(figures.crcErrors)
                       .arg(link.recvBytes.load())
                << '\n';
    }
    return silent == 0 ? ExitOk : ExitFailed;
}

} // namespace

const CliCommand streamCommand = {
    "stream", "[--seconds N] [--record DIR] LINK [LINK ...]",
    QT_TRANSLATE_NOOP("Cli", "把测量数据按文本行输出，直到 N 秒过去或按 Ctrl+C；多条连接同时读取，"
                             "每行以其连接开头，"
                             "--record DIR 把每个模块记录为 <序列号>_<时间>.dat 及其说明文件"),
    runStream};
