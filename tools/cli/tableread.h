#pragma once

// Reading the module's whole parameter table over an open link, for the commands that need it.

#include <QMap>
#include <QTextStream>

// Asks the worker of the open link for the table and waits until it arrives with a sound CRC. False, with the
// reason written to err, when the CRC is wrong or the table does not arrive completely in time.
bool readParameterTable(QMap<quint32, float>* table, QTextStream& err);
