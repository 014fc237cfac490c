/*
 * Reads name:value parameter files into their entries plus one note per line that will not be
 * applied. It also writes a parameter table as 127 "index,value" lines in GBK. parseNamedValues
 * does the reading; readNamedValues opens a path and hands the device over, and parseNamedEntries
 * keeps only the entries. Both exports pass a per-value formatter to exportLines. Their write
 * functions go through replaceFile, so the target changes only once every byte has been written
 * and committed.
 */
#include "parameterfile.h"

#include "log.h"
#include "parameternames.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>
#include <cmath>
#include <functional>

namespace parameterfile {

namespace {
// From this index on the table holds filter coefficients, which need their decimals.
constexpr quint32 kFirstFractionalIndex = 87;

} // namespace

// Copies each entry's parsed float and drops its text. Unknown names are kept, under their
// simplified names.
QMap<QString, float> NamedValuesFile::values() const {
    QMap<QString, float> values;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        values.insert(it.key(), it.value().value);
    return values;
}

// Names that indexOfFileName does not know are dropped here, through valuesByIndex.
QMap<quint32, float> NamedValuesFile::knownValues() const {
    return parameternames::valuesByIndex(values());
}

NamedValuesFile parseNamedValues(QIODevice& device) {
    NamedValuesFile file;
    // Notes are keyed by line number so that a note added late for an earlier line (a replaced
    // name) still comes out in line order. One line keeps one note: a later insert at the same
    // line replaces the earlier one.
    QMap<int, QString> notes; // by line number
    QMap<QString, int> lineOfName;
    QTextStream in(&device);
    in.setCodec("UTF-8");
    // Every line read is counted, blank ones included, so notes name the file's own line numbers.
    for (int lineNumber = 1; !in.atEnd(); ++lineNumber) {
        const QString line = in.readLine();
        const QStringList parts = line.split(':');
        if (parts.size() != 2) {
            LOG_DEBUG() << "Invalid line format.解析配置文件错误";
            bool textLeft = !line.trimmed().isEmpty();
            while (!textLeft && !in.atEnd())
                textLeft = !in.readLine().trimmed().isEmpty();
            if (textLeft)
                notes.insert(lineNumber, QCoreApplication::translate(
                                             "parameterfile",
                                             "第%1行：不是“名称:数值”，读取在此停止，此行及以后各行未读取")
                                             .arg(lineNumber));
            break;
        }
        // Example: "GYRO  BIAS_X " becomes "GYRO BIAS_X". The value text is only trimmed and is
        // kept as written.
        const QString name = parts[0].simplified();
        const QString text = parts[1].trimmed();
        bool ok = false;
        const float value = text.toFloat(&ok);
        // An empty or non-numeric value skips the line; a value read earlier for the same name
        // stays.
        if (!ok) {
            LOG_DEBUG() << "Failed to convert one or more fields to integer.";
            notes.insert(lineNumber,
                         QCoreApplication::translate("parameterfile", "第%1行：数值“%2”不是数字，已跳过")
                             .arg(lineNumber)
                             .arg(text));
            continue;
        }
        LOG_DEBUG() << "name:" << name;
        LOG_DEBUG() << "Cannon Type:" << value;
        // The note goes on the earlier line and replaces any note that line had, such as an
        // unknown-name note.
        if (lineOfName.contains(name))
            notes.insert(lineOfName[name],
                         QCoreApplication::translate("parameterfile", "第%1行：“%2”被第%3行的值取代")
                             .arg(lineOfName[name])
                             .arg(name)
                             .arg(lineNumber));
        // An unknown name is noted but still stored in entries; knownValues leaves it out later.
        if (parameternames::indexOfFileName(name) < 0)
            notes.insert(lineNumber,
                         QCoreApplication::translate("parameterfile", "第%1行：“%2”不是参数名，已跳过")
                             .arg(lineNumber)
                             .arg(name));
        // Updated after the duplicate check, so a third line with the same name notes the second,
        // not the first.
        lineOfName.insert(name, lineNumber);
        file.entries.insert(name, {value, text});
    }
    // QMap values come out in ascending key order, which is line order.
    file.notes = notes.values();
    return file;
}

QMap<QString, NamedValue> parseNamedEntries(QIODevice& device) {
    return parseNamedValues(device).entries;
}

NamedValuesFile readNamedValues(const QString& path) {
    QFile device(path);
    if (!device.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LOG_DEBUG() << "Failed to open file:" << device.errorString();
        NamedValuesFile file;
        file.notes
            << QCoreApplication::translate("parameterfile", "无法打开文件：%1").arg(device.errorString());
        return file;
    }
    return parseNamedValues(device);
}

namespace {

// Walks indexes 0..126 whatever keys the table has. A missing index writes 0, and keys from 127 on
// are never written.
QByteArray exportLines(const QMap<quint32, float>& table,
                       const std::function<QString(quint32, float)>& format) {
    QString text;
    for (quint32 index = 0; index < quint32(parameternames::kTableSize); ++index)
        text += QString::number(index) + ',' + format(index, table.value(index, 0.0f)) + '\n';
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

bool replaceFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // Short-circuits, so commit runs only after a complete write. When any step fails nothing is
    // committed and the existing file is left as it was.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

QByteArray tableExport(const QMap<quint32, float>& table) {
    return exportLines(table, [](quint32 index, float value) {
        // Example: index 86 holding 12.6 writes "13"; index 87 holding 0.123456 writes "0.12346".
        return QString::number(double(value), 'f', index < kFirstFractionalIndex ? 0 : 5);
    });
}

bool writeTableExport(const QString& path, const QMap<quint32, float>& table) {
    return replaceFile(path, tableExport(table));
}

QByteArray fullPrecisionExport(const QMap<quint32, float>& table) {
    return exportLines(table, [](quint32, float value) {
        // The number formatter drops the sign of a negative zero, which is another bit pattern.
        if (value == 0 && std::signbit(value))
            return QStringLiteral("-0");
        // Nine significant digits are enough for any float to read back to the same bits.
        return QString::number(double(value), 'g', 9);
    });
}

bool writeFullPrecisionExport(const QString& path, const QMap<quint32, float>& table) {
    return replaceFile(path, fullPrecisionExport(table));
}

} // namespace parameterfile
