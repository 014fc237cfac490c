#pragma once

// The commands of dazirarav-cli. A command is one source file that defines its entry;
// the table in command.cpp lists them.

#include <QStringList>
#include <QTextStream>
#include <QVector>

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

struct Command {
    const char* name;
    const char* arguments; // as shown in the usage text
    const char* summary;
    // Runs with the arguments after the command name; results go to out, errors to err.
    int (*run)(const QStringList& args, QTextStream& out, QTextStream& err);
};

extern const Command frameCommand;
extern const Command checkCommand;
extern const Command versionCommand;
extern const Command paramsCommand;
extern const Command tableCommand;
extern const Command streamCommand;
extern const Command decodeCommand;

const QVector<const Command*>& commandTable();

// "usage: dazirarav-cli <name> <arguments>"
QString usageLine(const Command& command);
// The general usage text listing every command.
QString usageText();

QString cliTr(const char* text);
