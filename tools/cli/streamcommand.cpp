#include "command.h"
#include "linksession.h"

#include "core/ahrsrow.h"
#include "core/protocolids.h"
#include "link/modulelink.h"
#include "link/recvdatahandlemanager.h"

#include <QDateTime>
#include <QDir>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kVersionWaitMs = 5000;

struct StreamOptions {
    QList<LinkConfig> links;
    int seconds = -1;
    QString recordDir;
};

bool takeStreamOptions(const QStringList& arguments, StreamOptions& options, QTextStream& err) {
    QStringList args = arguments;
    if (!takeLinkList(args, options.links, err))
        return false;
    for (int i = 0; i < args.size(); i += 2) {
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
        if (!ok || options.seconds <= 0) {
            err << cliTr("--seconds: \"%1\" is not a positive whole number").arg(args[i + 1]) << '\n';
            return false;
        }
    }
    return true;
}

// Each module's recording, named by its serial number and the one start time of them all.
bool startRecordings(const std::vector<std::unique_ptr<LinkSession>>& sessions, const QString& dir,
                     QTextStream& err) {
    if (!QDir().mkpath(dir)) {
        err << cliTr("cannot make the folder %1").arg(dir) << '\n';
        return false;
    }
    auto versionsKnown = [&sessions] {
        for (const auto& session : sessions)
            if (session->link().context()->serialNumber().isEmpty())
                return false;
        return true;
    };
    LinkSession::waitUntil(versionsKnown, kVersionWaitMs);
    const QString started = QDateTime::currentDateTime().toString("yyyy-MM-dd_HH-mm-ss");
    for (const auto& session : sessions) {
        const QString serialNumber = session->link().context()->serialNumber();
        if (serialNumber.isEmpty()) {
            err << cliTr("no version message on %1: its serial number names the recording")
                       .arg(session->link().config().linkText())
                << '\n';
            return false;
        }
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
    // Rows are printed for one link: the pages' messages do not say which link they came from.
    const bool printRows = sessions.size() == 1;
    // Records can arrive while the link is still being opened.
    bool headerWritten = false;
    auto writeHeaderOnce = [&] {
        if (printRows && !headerWritten)
            out << ahrsRowHeader();
        headerWritten = true;
    };
    if (printRows)
        QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                         sessions.front().get(), [&](int id, const QVariant& var1, const QVariant&) {
                             if (id != PageMessage::AhrsRecord)
                                 return;
                             writeHeaderOnce();
                             out << ahrsRow(var1.value<AhrsData>());
                             out.flush();
                         });
    for (const auto& session : sessions)
        if (!session->open(err))
            return ExitUsage;
    writeHeaderOnce();
    if (!options.recordDir.isEmpty() && !startRecordings(sessions, options.recordDir, err))
        return ExitFailed;
    LinkSession::waitUntil([] { return false; },
                           options.seconds > 0 ? options.seconds * 1000 : std::numeric_limits<int>::max());
    if (!options.recordDir.isEmpty())
        for (const auto& session : sessions)
            session->link().switchRecording(RecordingFiles::Main, false);
    out.flush();
    int silent = 0;
    for (const auto& session : sessions) {
        const LinkContext& link = *session->link().context();
        const LinkIntegrityFigures figures = link.integrity.figures();
        if (figures.records == 0) {
            ++silent;
            if (!printRows)
                err << session->link().config().linkText() << ": ";
            err << cliTr("no measurement record arrived") << '\n';
        }
        if (!printRows)
            out << cliTr("%1 %2: %3 records, %4 missing, %5 CRC errors, %6 bytes received")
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
    "print measurement records as text rows until N seconds pass or Ctrl+C; several links are read at once, "
    "and --record DIR records each module into <serial number>_<time>.dat with its sidecar",
    runStream};
