#pragma once

// Parameter files of a production line: the name:value file imported into modules, and the
// table export ("index,value" per line, GBK) that the parameter page and dazirarav-cli write.

#include <QMap>
#include <QString>
#include <QStringList>

class QIODevice;

namespace parameterfile {

// A value of a name:value line and its text as the file wrote it (trimmed).
struct NamedValue {
    float value = 0;
    QString text;
};

// A name:value file as read: its values, and why each line that will not be applied is not.
struct NamedValuesFile {
    // Every name read, known or not, with its last value.
    QMap<QString, NamedValue> entries;
    // One text per line that will not be applied ("第3行：..."), in line order; the last one
    // says where reading stopped, when lines with text were left unread.
    QStringList notes;

    // The values of every name read.
    QMap<QString, float> values() const;
    // The values of the names that are parameters, by index.
    QMap<quint32, float> knownValues() const;
};

// Reads "name:value" lines. A line that does not split into exactly two parts at ':' ends the
// reading (what came before is kept); a value that is not a number skips its line; a later line
// with the same name replaces the value. Names are taken with white space simplified. Skipped,
// replaced and unknown-name lines and an early stop are noted; blank lines after the stop are
// no loss and are not.
NamedValuesFile parseNamedValues(QIODevice& device);
// The same from a file; an unreadable file gives no values, a note and a log line.
NamedValuesFile readNamedValues(const QString& path);
// The entries alone.
QMap<QString, NamedValue> parseNamedEntries(QIODevice& device);

// The export of a parameter table: 127 lines "index,value" (value 0 where the table has none),
// without decimals below index 87 and with five from there on, in GBK.
QByteArray tableExport(const QMap<quint32, float>& table);
// Writes tableExport to the file, replacing it; false when it cannot be written completely.
bool writeTableExport(const QString& path, const QMap<quint32, float>& table);

// The same 127 lines with every value as it reads back to the same float (9 significant
// digits): the standard file and the backup before a firmware upgrade, which must not lose the
// bias and angle values the export above rounds to whole numbers.
QByteArray fullPrecisionExport(const QMap<quint32, float>& table);
bool writeFullPrecisionExport(const QString& path, const QMap<quint32, float>& table);

} // namespace parameterfile
