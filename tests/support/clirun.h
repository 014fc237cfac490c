#pragma once

// Runs dazirarav-cli (built beside the tests) as a process and collects what it printed.

#include <QStringList>

struct CliRun {
    int exitCode = -1; // -1: it did not end normally in time
    QString out;
    QString err;
};

QString cliPath();
CliRun runCli(const QStringList& args, int timeoutMs = 30000);
// Runs it as the unprivileged user nobody (the tests run as root, who may open anything), with
// home as its home directory, made nobody's; the environment's XDG folders are left out.
CliRun runCliAsNobody(const QString& home, const QStringList& args, int timeoutMs = 30000);
