/*
 * Reads a table of parameter values from one of two text formats. One is an export of
 * "index,value" lines, decoded as GBK. The other is a "name:value" file, decoded as UTF-8, whose
 * names are looked up in the table-page or parameter-file name lists. parse picks the format from
 * the first non-blank line. Each entry keeps the float, the text it came from, and half a unit of
 * that text's last digit. The last index, kCrcIndex, is never stored: exports skip it, named files
 * note it, and fromValues drops it.
 */
#include "goldentable.h"

#include "parameternames.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>
#include <cmath>

namespace {

// The last table slot holds the CRC entry, which no file sets.
constexpr quint32 kCrcIndex = parameternames::kTableSize - 1;

bool looksLikeExport(const QString& text) {
    // Only the first non-blank line decides: digits followed by a comma mean an export. Blank text
    // goes to parseNamed, which then fails for lack of parameters.
    static const QRegularExpression exportLine(QStringLiteral("^\\s*\\d+\\s*,"));
    for (const QString& line : text.split('\n')) {
        if (!line.trimmed().isEmpty())
            return exportLine.match(line).hasMatch();
    }
    return false;
}

} // namespace

double GoldenTable::halfUnitOfLastDigit(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?$"));
    const QRegularExpressionMatch match = number.match(text.trimmed());
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()))
        return 0;
    const int exponent = match.captured(3).toInt();
    // The result is half a unit of the last written digit, shifted by any exponent. "1.25" gives
    // 0.5·10^-2 = 0.005, "12" gives 0.5 and "1.5e3" gives 0.5·10^(3-1) = 50. Text without digits,
    // or not of this form, gives 0.
    return 0.5 * std::pow(10.0, exponent - match.captured(2).size());
}

std::optional<GoldenTable> GoldenTable::parse(const QByteArray& bytes, QString* error) {
    // GBK serves the format sniff and exports only; parseNamed decodes the original bytes as
    // UTF-8.
    const QString text = QTextCodec::codecForName("GBK")->toUnicode(bytes);
    return looksLikeExport(text) ? parseExport(text, error) : parseNamed(bytes, error);
}

std::optional<GoldenTable> GoldenTable::read(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("GoldenTable", "无法读取 %1：%2").arg(path, file.errorString());
        return std::nullopt;
    }
    return parse(file.readAll(), error);
}

GoldenTable GoldenTable::fromValues(const QMap<quint32, float>& values) {
    GoldenTable table;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key() < kCrcIndex)
            table.m_entries.insert(it.key(), {it.value(), 0, QString::number(double(it.value()), 'g', 9)});
    }
    return table;
}

QMap<quint32, float> GoldenTable::values() const {
    QMap<quint32, float> values;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        values.insert(it.key(), it.value().value);
    return values;
}

void GoldenTable::addMissing(const GoldenTable& other) {
    for (auto it = other.m_entries.cbegin(); it != other.m_entries.cend(); ++it) {
        // Entries already present win, and only absent indices are copied. Notes are not taken.
        if (!m_entries.contains(it.key()))
            m_entries.insert(it.key(), it.value());
    }
}

std::optional<GoldenTable> GoldenTable::parseExport(const QString& text, QString* error) {
    GoldenTable table;
    const QStringList lines = text.split('\n');
    // Line numbers in messages count from 1 and include blank lines.
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(',');
        bool indexOk = false;
        bool valueOk = false;
        const uint index = fields.value(0).trimmed().toUInt(&indexOk);
        const QString valueText = fields.value(1).trimmed();
        const float value = valueText.toFloat(&valueOk);
        // The CRC entry may hold any bit pattern; it is not the file's to give.
        if (fields.size() == 2 && indexOk && index == kCrcIndex)
            continue;
        if (fields.size() != 2 || !indexOk || !valueOk || index >= kCrcIndex) {
            *error = QCoreApplication::translate("GoldenTable", "第%1行：应为“序号,数值”，序号从 0 到 126")
                         .arg(i + 1);
            return std::nullopt;
        }
        if (!std::isfinite(value)) {
            *error = QStringLiteral("line %1: %2 is not a finite number").arg(i + 1).arg(valueText);
            return std::nullopt;
        }
        // A repeated index replaces the earlier entry without a note.
        table.m_entries.insert(index, {value, halfUnitOfLastDigit(valueText), valueText});
    }
    if (table.isEmpty()) {
        *error = QCoreApplication::translate("GoldenTable", "文件中没有参数");
        return std::nullopt;
    }
    return table;
}

std::optional<GoldenTable> GoldenTable::parseNamed(const QByteArray& bytes, QString* error) {
    enum class Names { Either, Table, File };
    Names names = Names::Either;
    GoldenTable table;
    QMap<quint32, int> lineOfIndex;
    QMap<int, QString> notes; // by line number, so a replaced line's note keeps its place
    const QStringList lines = QString::fromUtf8(bytes).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith('#')) {
            // simplified() lets "#  names:  table" count too. The choice applies to the lines that
            // follow it.
            const QString comment = line.mid(1).simplified();
            if (comment == QLatin1String("names: table"))
                names = Names::Table;
            else if (comment == QLatin1String("names: file"))
                names = Names::File;
            continue;
        }
        // As the import dialog reads such a file: a line that is not "name:value" ends it.
        const QStringList parts = line.split(':');
        // A value that itself contains ':' also stops reading here.
        if (parts.size() != 2) {
            notes.insert(number,
                         QStringLiteral("line %1: not \"name:value\"; reading stopped here, this line "
                                        "and the later ones were not read")
                             .arg(number));
            break;
        }
        const QString name = parts[0].simplified();
        const QString text = parts[1].trimmed();
        bool ok = false;
        const float value = text.toFloat(&ok);
        // An unreadable number is only noted, whereas a non-finite one below fails the whole file.
        if (!ok) {
            notes.insert(number, QStringLiteral("line %1: \"%2\" is not a number").arg(number).arg(text));
            continue;
        }
        if (!std::isfinite(value)) {
            *error = QStringLiteral("line %1: %2 is not a finite number").arg(number).arg(text);
            return std::nullopt;
        }
        // With no names line, both lookups run; each names line turns one of them off.
        const int pageIndex = names != Names::File ? parameternames::indexOfTableRowName(name) : -1;
        const int fileIndex = names != Names::Table ? parameternames::indexOfFileName(name) : -1;
        // A name found in both lists at different indices is ambiguous and fatal. A name found in
        // just one list, or at the same index in both, is used.
        if (pageIndex >= 0 && fileIndex >= 0 && pageIndex != fileIndex) {
            *error = QStringLiteral("line %1: \"%2\" is row %3 on the parameter table page but entry %4 in "
                                    "parameter files; say which names the file uses with a line "
                                    "\"# names: table\" or \"# names: file\"")
                         .arg(number)
                         .arg(name)
                         .arg(pageIndex)
                         .arg(fileIndex);
            return std::nullopt;
        }
        const int index = pageIndex >= 0 ? pageIndex : fileIndex;
        if (index < 0) {
            notes.insert(number,
                         QStringLiteral("line %1: \"%2\" is not a parameter name").arg(number).arg(name));
            continue;
        }
        if (quint32(index) >= kCrcIndex) {
            notes.insert(
                number,
                QStringLiteral("line %1: \"%2\" is not a parameter a file sets").arg(number).arg(name));
            continue;
        }
        if (lineOfIndex.contains(quint32(index))) {
            const int earlier = lineOfIndex[quint32(index)];
            // The later line wins, and the note is filed under the earlier line's number.
            notes.insert(earlier, QStringLiteral("line %1: replaced by line %2").arg(earlier).arg(number));
        }
        lineOfIndex.insert(quint32(index), number);
        table.m_entries.insert(quint32(index), {value, halfUnitOfLastDigit(text), text});
    }
    // QMap keeps its keys sorted, so the notes come out in line order.
    table.m_notes = notes.values();
    if (table.isEmpty()) {
        *error = QCoreApplication::translate("GoldenTable", "配置文件格式不正确");
        // The notes are appended so that an empty result says which lines were skipped and why.
        if (!table.m_notes.isEmpty())
            *error += QStringLiteral(": ") + table.m_notes.join("; ");
        return std::nullopt;
    }
    return table;
}
