#include "installerlauncher.h"

#include <QDir>
#include <QProcess>
#include <QStringList>

// The script host gets the script and the installer as separate arguments: no command
// interpreter ever parses the downloaded file's name.
bool InstallerLauncher::start(const QString& launcherScript, const QString& installer) {
    return QProcess::startDetached(QStringLiteral("wscript.exe"), {QDir::toNativeSeparators(launcherScript),
                                                                   QDir::toNativeSeparators(installer)});
}
