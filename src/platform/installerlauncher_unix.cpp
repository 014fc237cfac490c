#include "installerlauncher.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

// The launcher script is a Windows script host file: here the checked download (an AppImage or
// a self-extracting installer) is made executable and started by itself, with no shell between.
bool InstallerLauncher::start(const QString& /*launcherScript*/, const QString& installer) {
    const QString path = QFileInfo(installer).absoluteFilePath();
    QFile file(path);
    if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser))
        return false;
    return QProcess::startDetached(path, {});
}
