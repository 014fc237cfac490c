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
