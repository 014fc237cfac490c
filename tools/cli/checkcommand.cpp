/*
 * Joins the HEX arguments with spaces and checks the frame's CRC. Malformed input goes to err with
 * a usage exit, and otherwise the result goes to out, with ExitOk only when the check passed.
 */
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

const CliCommand checkCommand = {
    "check", "HEX...", QT_TRANSLATE_NOOP("Cli", "校验以十六进制字节（以空格和/或逗号分隔）给出的帧的 CRC"),
    runCheck};
