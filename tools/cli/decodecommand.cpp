/*
 * Implements the decode command. It checks for one or two arguments and picks the output
 * directory. It then decodes a recorded file through decodeRecordedFile with RecordDecoder::Ahrs,
 * prints the outcome's final status text and turns the outcome into an exit code.
 */
#include "command.h"

#include "core/recorddecoder.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Writes the file the decoding dialog writes and prints the dialog's final status.
int runDecode(const QStringList& args, QTextStream& out, QTextStream& err) {
    // SRC with an optional DESTDIR; no arguments, or three or more, print the usage line.
    if (args.isEmpty() || args.size() > 2) {
        err << usageLine(decodeCommand) << '\n';
        return ExitUsage;
    }
    const QString source = QDir::fromNativeSeparators(args[0]);
    const QString destDir =
        args.size() > 1 ? QDir::fromNativeSeparators(args[1]) : QFileInfo(source).absolutePath();
    if (!QFileInfo(destDir).isDir()) {
        err << Cli::tr("%1：目录不存在").arg(destDir) << '\n';
        return ExitUsage;
    }
    // Nothing here ever sets this flag, so the command gives no way to cancel the decode.
    const std::atomic<bool> stop{false};
    const DecodeOutcome outcome = decodeRecordedFile(source, destDir, RecordDecoder::Ahrs, stop);
    // An unreadable source or a failed output write exits 2, and a failure while reading exits 1.
    if (outcome.result == DecodeOutcome::SourceUnreadable || !outcome.outputError.isEmpty()) {
        err << outcome.finalText << '\n';
        return ExitUsage;
    }
    if (outcome.result == DecodeOutcome::ReadFailed) {
        err << outcome.finalText << '\n';
        return ExitFailed;
    }
    out << outcome.finalText << '\n';
    // Any outcome other than Decoded still prints its text to stdout but exits 1.
    return outcome.result == DecodeOutcome::Decoded ? ExitOk : ExitFailed;
}

} // namespace

const CliCommand decodeCommand = {
    "decode", "SRC [DESTDIR]",
    QT_TRANSLATE_NOOP("Cli", "把记录文件解码为 DESTDIR/output_<name>.txt（默认在 SRC 旁边）"), runDecode};
