#include "command.h"

#include "core/longcommandtext.h"

namespace {

int runCheck(const QStringList& args, QTextStream& out, QTextStream& err) {
    const LongCommandCheck check = checkLongCommandText(args.join(' '));
    if (check.malformed()) {
        err << check.userText() << '\n';
        return ExitUsage;
    }
    out << check.userText() << '\n';
    return check.outcome == LongCommandCheck::Passed ? ExitOk : ExitFailed;
}

} // namespace

const CliCommand checkCommand = {"check", "HEX...",
                                 "check the CRC of a frame given as hexadecimal bytes (spaces and/or commas)",
                                 runCheck};
