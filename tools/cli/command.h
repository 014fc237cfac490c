#pragma once

// The commands of dazirarav-cli. A command is one source file that defines its entry;
// the table in command.cpp lists them.

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <QVector>

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

struct CliCommand {
    const char* name;
    const char* arguments; // as shown in the usage text
    const char* summary;
    // Runs with the arguments after the command name; results go to out, errors to err.
    int (*run)(const QStringList& args, QTextStream& out, QTextStream& err);
};

extern const CliCommand frameCommand;
extern const CliCommand checkCommand;
extern const CliCommand versionCommand;
extern const CliCommand paramsCommand;
extern const CliCommand tableCommand;
extern const CliCommand streamCommand;
extern const CliCommand decodeCommand;
extern const CliCommand analyzeCommand;
extern const CliCommand updateCommand;
extern const CliCommand upgradeCommand;
extern const CliCommand fwEncryptCommand;
extern const CliCommand fwCrcCommand;
extern const CliCommand fwInfoCommand;
extern const CliCommand adapterBitrateCommand;
extern const CliCommand stationCommand;
extern const CliCommand calibrateCommand;

const QVector<const CliCommand*>& commandTable();

// "usage: dazirarav-cli <name> <arguments>"
QString usageLine(const CliCommand& command);
// The general usage text: every command's forms, one per line.
QString usageText();
// One command's forms, what it does and, for a command on a link, how a link is given.
QString commandHelp(const CliCommand& command);
// "dazirarav-cli <version>"
QString versionText();

// The command line's own words (usage, help, error messages), which follow the ui/language
// setting. Its results and the program's report lines it passes on stay as they are: scripts
// read them.
class Cli {
    Q_DECLARE_TR_FUNCTIONS(Cli)
};

// English for the command line's own words when ui/language is "en"; nothing otherwise.
void applyCliLanguage();
