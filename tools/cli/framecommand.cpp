/*
 * Implements the frame command. It checks seven arguments: a 16-bit ID, two decimal numbers and
 * four 32-bit words. It builds the long command frame with frames::buildLongCommand and prints its
 * bytes as space-separated hex pairs. No link is opened.
 */
#include "command.h"

#include "core/frames.h"
#include "core/longcommandtext.h"

#include <limits>
#include <optional>

namespace {

// Accepts -2147483648 through 4294967295; '-1' becomes 0xFFFFFFFF, while '4294967296' and
// '-2147483649' are rejected.
std::optional<quint32> parseWord(const QString& text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // Negative values are taken as their 32-bit two's complement, as the module reads p5 and p6 signed.
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return quint32(value);
}

int runFrame(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 7) {
        err << usageLine(frameCommand) << '\n';
        return ExitUsage;
    }
    // Prints the field name, the expected kind and the rejected text, and returns exit 2.
    const auto reject = [&](const QString& name, const QString& what, const QString& value) {
        err << Cli::tr("frame：%1 应为%2，而不是 \"%3\"").arg(name, what, value) << '\n';
        return ExitUsage;
    };

    bool ok = false;
    // Decimal only: '0x10' fails with base 10.
    const uint id = args[0].toUInt(&ok, 10);
    if (!ok || id > 0xFFFF)
        return reject("ID", Cli::tr(" 0 到 65535 的整数"), args[0]);
    float floats[2];
    for (int i = 0; i < 2; ++i) {
        // QString::toFloat reads the C-locale form, so '1.5' passes and '1,5' fails.
        floats[i] = args[1 + i].toFloat(&ok);
        if (!ok)
            return reject(QStringLiteral("P%1").arg(1 + i), Cli::tr("十进制数"), args[1 + i]);
    }
    quint32 words[4];
    for (int i = 0; i < 4; ++i) {
        const std::optional<quint32> word = parseWord(args[3 + i]);
        if (!word)
            return reject(QStringLiteral("P%1").arg(3 + i), Cli::tr(" 32 位整数"), args[3 + i]);
        words[i] = *word;
    }

    const QByteArray frame =
        frames::buildLongCommand(quint16(id), floats[0], floats[1], words[0], words[1], words[2], words[3]);
    out << hexPairsText(frame, ' ') << '\n';
    return ExitOk;
}

} // namespace

const CliCommand frameCommand = {
    "frame", "ID P1 P2 P3 P4 P5 P6",
    QT_TRANSLATE_NOOP("Cli", "输出长命令帧（P1、P2 为十进制数；ID、P3..P6 为整数）"), runFrame};
