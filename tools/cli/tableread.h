#pragma once

// Reading the module's whole parameter table over an open link, for the commands that need it.

#include <QMap>
#include <QTextStream>

class LinkSession;

// Asks the worker for the table and waits until it arrives with a sound CRC. False, with the
// reason written to err, when the CRC is wrong or the table does not arrive completely in time.
bool readParameterTable(LinkSession& session, QMap<quint32, float>* table, QTextStream& err);
