#pragma once

// The simulator's command line: parses the arguments into SimOptions and documents them.

#include "simoptions.h"

#include <QCommandLineParser>
#include <QStringList>

class SimCommandLine {
public:
    SimCommandLine();

    // False with errorText() set when an argument is unknown or out of range.
    bool parse(const QStringList& arguments);
    bool helpRequested() const { return m_parser.isSet(QStringLiteral("help")); }
    bool versionRequested() const { return m_parser.isSet(QStringLiteral("version")); }
    QString helpText() const { return m_parser.helpText(); }
    QString errorText() const { return m_error; }
    const SimOptions& options() const { return m_options; }

private:
    bool fail(const QString& text);

    QCommandLineParser m_parser;
    SimOptions m_options;
    QString m_error;
};
