#include "installerlauncher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

// The launcher script is a Windows script host file: here the installer starts by itself.
bool InstallerLauncher::start(const QString& /*launcherScript*/, const QString& installer) {
    const QFileInfo file(installer);
    if (file.isExecutable())
        return QProcess::startDetached(file.absoluteFilePath(), {});
    return QProcess::startDetached(QStringLiteral("xdg-open"), {file.absoluteFilePath()});
}
