#include "command.h"

#include <QCoreApplication>

namespace {
constexpr char kProgram[] = "dazirarav-cli";
}

const QVector<const CliCommand*>& commandTable() {
    static const QVector<const CliCommand*> table = {
        &frameCommand,  &checkCommand,          &versionCommand,   &paramsCommand,
        &tableCommand,  &streamCommand,         &decodeCommand,    &analyzeCommand,
        &updateCommand, &upgradeCommand,        &fwEncryptCommand, &fwCrcCommand,
        &fwInfoCommand, &adapterBitrateCommand, &stationCommand,   &calibrateCommand};
    return table;
}

QString cliTr(const char* text) {
    return QCoreApplication::translate("dazirarav-cli", text);
}

QString usageLine(const CliCommand& command) {
    return cliTr("usage: %1 %2 %3").arg(kProgram, command.name, command.arguments);
}

QString usageText() {
    QString text = cliTr("usage: %1 COMMAND [ARGUMENTS]\n\ncommands:\n").arg(kProgram);
    for (const CliCommand* command : commandTable()) {
        const QString synopsis = QStringLiteral("%1 %2").arg(command->name, command->arguments);
        text += QStringLiteral("  %1  %2\n").arg(synopsis, -30).arg(cliTr(command->summary));
    }
    return text;
}
