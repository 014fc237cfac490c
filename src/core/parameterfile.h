#pragma once

// Parameter files of a production line: the name:value file imported into modules, and the
// table export ("index,value" per line, GBK) that the parameter page and dazirarav-cli write.

#include <QMap>
#include <QString>

class QIODevice;

namespace parameterfile {

// Reads "name:value" lines. A line that does not split into exactly two parts at ':' ends the
// reading (what came before is kept); a value that is not a number skips its line; a later line
// with the same name replaces the value. Names are taken with white space simplified.
QMap<QString, float> parseNamedValues(QIODevice& device);
// The same from a file; an unreadable file gives an empty map and a log line.
QMap<QString, float> readNamedValues(const QString& path);

// The export of a parameter table: 127 lines "index,value" (value 0 where the table has none),
// without decimals below index 87 and with five from there on, in GBK.
QByteArray tableExport(const QMap<quint32, float>& table);
// Writes tableExport to the file, replacing it; false when it cannot be written completely.
bool writeTableExport(const QString& path, const QMap<quint32, float>& table);

} // namespace parameterfile
