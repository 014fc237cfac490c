#pragma once

// Names of the module's user parameters: the 128 names of parameter files (name:value lines)
// and the names and comments the parameter table page shows for the 127 table rows.

#include <QMap>
#include <QString>
#include <QStringList>

namespace parameternames {

// Rows of the module's parameter table; entry 126 is the CRC of entries 0..125.
constexpr int kTableSize = 127;

// The parameter file names in index order, SW_VERSION (0) to CONFIG_NUM_PARAMS (127).
const QStringList& fileNames();
// Index of a parameter file name, -1 when it is not one.
int indexOfFileName(const QString& name);
// The values of a parameter file by index; names that are not parameters are dropped.
QMap<quint32, float> valuesByIndex(const QMap<QString, float>& namedValues);

// Name and comment of a table row (0..126); rows past the named ones are "rev_param".
struct TableRowText {
    QString name;
    QString comment;
};
TableRowText tableRowText(int row);
// The row a name of the parameter table page stands for, -1 when it names none ("rev_param"
// names many).
int indexOfTableRowName(const QString& name);

} // namespace parameternames
