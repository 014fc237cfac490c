/*
 * Decides where the program writes. It writes beside the executable when that folder is writable
 * and is not the install folder; otherwise it uses the user's generic config and data locations,
 * under one fixed folder name.
 */
#include "appfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr char kUserFolderName[] = "DAZIrarav";

} // namespace

QString installBinDir() {
    // The install folder is a build-time definition, fixed when the program is compiled.
    return QStringLiteral(DAZI_INSTALL_BINDIR);
}

AppFolders appFolders(const QString& programDir, const QString& workingDir) {
    AppFolders folders;
    // Even where it may write there (root), an installed program leaves the system's folder alone:
    // the package manager owns it.
    folders.besideProgram =
        QFileInfo(programDir).isWritable() && QDir::cleanPath(programDir) != QDir::cleanPath(installBinDir());
    if (folders.besideProgram) {
        folders.configDir = programDir + "/config";
        folders.dataDir = programDir;
        // Beside the program, only the log follows the working directory.
        folders.logDir = workingDir + "/log/";
        folders.crashDir = programDir + "/crashes";
        return folders;
    }
    folders.configDir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + '/' + kUserFolderName;
    folders.dataDir =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + '/' + kUserFolderName;
    // Once installed, the logs and the crash reports both go under the data folder.
    folders.logDir = folders.dataDir + "/log/";
    folders.crashDir = folders.dataDir + "/crashes";
    return folders;
}

AppFolders appFolders() {
    return appFolders(QCoreApplication::applicationDirPath(), QDir::currentPath());
}
