#include "installerlauncher.h"

#include <QProcess>
#include <QStringList>

bool InstallerLauncher::start(const QString& launcherScript, const QString& installer) {
    QProcess process;
    process.start(QStringLiteral("cmd"),
                  {QStringLiteral("/c"), QStringLiteral("start"), launcherScript, installer});
    const bool started = process.waitForStarted(30000);
    process.waitForFinished(30000);
    return started;
}
