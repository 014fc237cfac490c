/*
 * Starts the command-line program as a child process, either directly or through setpriv under the
 * nobody account, and hands both kinds of run to collect. collect waits for the program and
 * gathers its exit code and both outputs as UTF-8 text. A run that times out or does not end
 * normally is killed and comes back as a default CliRun, with exitCode -1 and empty texts.
 */
#include "clirun.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <pwd.h>
#include <unistd.h>

QString cliPath() {
    return QCoreApplication::applicationDirPath() + "/dazirarav-cli";
}

namespace {

CliRun collect(QProcess& process, int timeoutMs) {
    CliRun run;
    // A crash is handled like a timeout: the child is killed and waited for, so it does not
    // outlive the call, and the default run is returned.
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

} // namespace

CliRun runCli(const QStringList& args, int timeoutMs) {
    QProcess process;
    process.start(cliPath(), args);
    return collect(process, timeoutMs);
}

CliRun runCliAsNobody(const QString& home, const QStringList& args, int timeoutMs) {
    const passwd* nobody = ::getpwnam("nobody");
    // Without nobody's account, or without handing it the home directory, nothing is started and
    // the default run (exit code -1) comes back.
    if (!nobody || ::chown(QFile::encodeName(home).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
        return CliRun{};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    // These are removed so the child's environment keeps no folder of the calling user besides the
    // new HOME.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        environment.remove(name);
    QProcess process;
    process.setProcessEnvironment(environment);
    // setpriv sets the real and effective user and group to nobody's and drops the supplementary
    // groups, then runs the CLI with args appended.
    process.start("setpriv",
                  QStringList{QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                              QStringLiteral("--regid=%1").arg(nobody->pw_gid), "--clear-groups", cliPath()} +
                      args);
    return collect(process, timeoutMs);
}
