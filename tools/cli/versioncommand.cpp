/*
 * Implements the version command. It takes the link options, opens a session, waits for the
 * module's first version message and prints its labelled lines. The handler is connected before
 * the session opens, so a message that arrives while the link comes up is still caught.
 */
#include "command.h"
#include "linksession.h"

#include "core/pacing.h"
#include "core/protocolids.h"
#include "core/versiontext.h"
#include "link/recvdatahandlemanager.h"

#include <optional>

namespace {

constexpr int kVersionTimeoutMs = 5000;

int runVersion(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments;
    LinkOptions options;
    // Link options are taken out of args first; any argument left after that is bad usage.
    if (!takeLinkOptions(args, options, err))
        return ExitUsage;
    if (!args.isEmpty()) {
        err << usageLine(versionCommand) << '\n';
        return ExitUsage;
    }
    LinkSession session(options);
    std::optional<VersionPayload> version;
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &session, [&version](int id, const QVariant& var1, const QVariant&) {
                         // Only the first version message is kept; any later one leaves version
                         // unchanged.
                         if (id == PageMessage::Version && !version)
                             version = var1.value<VersionPayload>();
                     });
    // A link that cannot be opened exits with the usage code, not the failure code.
    if (!session.open(err))
        return ExitUsage;
    if (!session.waitUntil([&version] { return version.has_value(); },
                           int(Pacing::fromEnvironment().timeout(kVersionTimeoutMs)))) {
        err << cliTr("no version message within 5 s: is the module connected and powered?") << '\n';
        return ExitFailed;
    }
    for (const QString& line : versionTexts(*version).labelledLines())
        out << line << '\n';
    return ExitOk;
}

} // namespace

const CliCommand versionCommand = {"version", "LINK",
                                   "print the module's version panel (LINK: --serial PORT [--baud N] | --can "
                                   "CHANNEL [--bitrate CODE] [--id ID], [--plugin NAME])",
                                   runVersion};
