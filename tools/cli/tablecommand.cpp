/*
 * Runs the table command. "read" prints the module's whole parameter table as index,value lines,
 * to out or to a CSV file. "write" loads such a file, stores it through ParameterService, then
 * reads the table back and compares all 127 entries bit for bit. The file is parsed before the
 * link is opened, so a malformed file fails with ExitUsage without touching the module.
 */
#include "command.h"
#include "linksession.h"
#include "tableread.h"

#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "link/parameterservice.h"
#include "link/paramtabletransfer.h"

#include <QFile>
#include <QMap>
#include <cstring>

namespace {

// Indices 0 to 126. This bounds what loadTable accepts and the read-back comparison loop.
constexpr int kTableSize = 127;

int readTable(const QString& csvPath, QTextStream& out, QTextStream& err) {
    QMap<quint32, float> table;
    if (!readParameterTable(&table, err))
        return ExitFailed;
    QString text;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        text += QStringLiteral("%1,%2\n").arg(it.key()).arg(double(it.value()), 0, 'f', 5);
    // An empty path means plain "read" without --csv, and the text goes to out.
    if (csvPath.isEmpty()) {
        out << text;
        return ExitOk;
    }
    QFile file(csvPath);
    const QByteArray bytes = text.toUtf8();
    // A full disk shows only when the buffered bytes are flushed.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) &&
                         file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        err << Cli::tr("无法写入 %1：%2").arg(csvPath, file.errorString()) << '\n';
        return ExitFailed;
    }
    return ExitOk;
}

// Lines "index,value"; false with a reason on anything else.
bool loadTable(const QString& path, QMap<int, float>* table, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = Cli::tr("无法读取 %1：%2").arg(path, file.errorString());
        return false;
    }
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        // Lines are trimmed and blank ones skipped, so trailing newlines and empty lines are
        // allowed.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(',');
        bool indexOk = false;
        bool valueOk = false;
        // fields.value gives an empty string for a missing field, so a line without a comma fails
        // the number parse instead of indexing past the list.
        const int index = fields.value(0).trimmed().toInt(&indexOk);
        const float value = fields.value(1).trimmed().toFloat(&valueOk);
        // For example "5,1.0,x" (three fields) and "127,0" (index out of range) are both rejected.
        // A duplicate index keeps the later line's value. An empty file yields an empty table and
        // true.
        if (fields.size() != 2 || !indexOk || !valueOk || index < 0 || index >= kTableSize) {
            *error = Cli::tr("%1:%2：应为 \"index,value\"，序号 0 到 126").arg(path).arg(lineNumber);
            return false;
        }
        table->insert(index, value);
    }
    return true;
}

// The table as the module holds it now, against what was written (gaps as 0.0, the computed
// CRC last), bit for bit; false with the first difference written to err.
bool tableReadsBack(const QMap<int, float>& written, QTextStream& err) {
    QMap<quint32, float> table;
    if (!readParameterTable(&table, err))
        return false;
    const ParamTableTransfer::Entries expected = ParamTableTransfer::entriesToWrite(written);
    for (int index = 0; index < kTableSize; ++index) {
        // An index the module did not return reads as 0.0 through value().
        const float held = table.value(quint32(index));
        // memcmp tells -0.0 from 0.0 and compares NaN bit patterns, where float == would call the
        // zeros equal and every NaN unequal.
        if (std::memcmp(&held, &expected[size_t(index)], sizeof held) != 0) {
            err << Cli::tr("模块第 %2 项为 %1，不是写入的 %3")
                       .arg(double(held))
                       .arg(index)
                       .arg(double(expected[size_t(index)]))
                << '\n';
            return false;
        }
    }
    return true;
}

int writeTable(const QMap<int, float>& table, QTextStream& out, QTextStream& err) {
    QString shown;
    // The callback prints each progress line at once and remembers the last one, so the failure
    // check below can avoid printing the same text twice.
    ParameterService service(LinkSession::interrupted, [&out, &shown](const QString& text) {
        out << text << '\n';
        out.flush();
        shown = text;
    });
    QString error;
    if (!service.writeTable(table, &error)) {
        // A failure the module reported is the last line shown already.
        if (error != shown)
            err << error << '\n';
        return ExitFailed;
    }
    // The store was confirmed; only the table read back proves what the module holds.
    return tableReadsBack(table, err) ? ExitOk : ExitFailed;
}

int runTable(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments;
    LinkConfig options;
    if (!takeLinkOptions(args, options, err))
        return ExitUsage;
    // "read" is accepted alone or as "read --csv FILE". args.value(2) is then either the file or
    // empty, and readTable goes by that.
    const bool read =
        args.value(0) == "read" && (args.size() == 1 || (args.size() == 3 && args[1] == "--csv"));
    const bool write = args.value(0) == "write" && args.size() == 2;
    if (!read && !write) {
        err << usageLine(tableCommand) << '\n';
        return ExitUsage;
    }
    QMap<int, float> table;
    QString error;
    if (write && !loadTable(args[1], &table, &error)) {
        err << error << '\n';
        return ExitUsage;
    }
    LinkSession session(options);
    if (!session.open(err))
        return ExitUsage;
    return read ? readTable(args.value(2), out, err) : writeTable(table, out, err);
}

} // namespace

const CliCommand tableCommand = {
    "table", "read [--csv FILE] LINK | write FILE LINK",
    QT_TRANSLATE_NOOP("Cli", "读取 127 项参数表（index,value 行），或从这样的文件写入"), runTable};
