#include "command.h"
#include "linksession.h"

#include "core/ahrsrow.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"

#include <limits>

namespace {

int runStream(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments;
    LinkOptions options;
    if (!takeLinkOptions(args, options, err))
        return ExitUsage;
    int seconds = -1;
    if (args.size() == 2 && args[0] == "--seconds") {
        bool ok = false;
        seconds = args[1].toInt(&ok);
        if (!ok || seconds <= 0) {
            err << Cli::tr("--seconds：\"%1\" 不是正整数").arg(args[1]) << '\n';
            return ExitUsage;
        }
    } else if (!args.isEmpty()) {
        err << usageLine(streamCommand) << '\n';
        return ExitUsage;
    }
    LinkSession session(options);
    // Records can arrive while the link is still being opened.
    bool headerWritten = false;
    int rows = 0;
    auto writeHeaderOnce = [&] {
        if (!headerWritten)
            out << ahrsRowHeader();
        headerWritten = true;
    };
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &session, [&](int id, const QVariant& var1, const QVariant&) {
                         if (id != PageMessage::AhrsRecord)
                             return;
                         writeHeaderOnce();
                         out << ahrsRow(var1.value<AhrsData>());
                         ++rows;
                         out.flush();
                     });
    if (!session.open(err))
        return ExitUsage;
    writeHeaderOnce();
    session.waitUntil([] { return false; }, seconds > 0 ? seconds * 1000 : std::numeric_limits<int>::max());
    out.flush();
    if (rows == 0) {
        err << Cli::tr("没有收到测量数据") << '\n';
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

const CliCommand streamCommand = {
    "stream", "[--seconds N] LINK",
    QT_TRANSLATE_NOOP("Cli", "把测量数据按文本行输出，直到 N 秒过去或按 Ctrl+C"), runStream};
