#include "clirun.h"

#include <QCoreApplication>
#include <QProcess>

QString cliPath() {
    return QCoreApplication::applicationDirPath() + "/dazirarav-cli";
}

CliRun runCli(const QStringList& args, int timeoutMs) {
    QProcess process;
    process.start(cliPath(), args);
    CliRun run;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
