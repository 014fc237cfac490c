#pragma once

// Where the program keeps what it writes. Beside the executable (config/, crashes/, backups/,
// and the log under the working directory) while the program's folder is writable and is not
// the folder the package installs it to: a portable copy, a build tree, Windows. An installed
// program writes to the user's folders instead: its configuration to ~/.config/DAZIrarav, its
// logs, crash reports and parameter backups to ~/.local/share/DAZIrarav.

#include <QString>

struct AppFolders {
    bool besideProgram = true;
    QString configDir; // config.ini and the default files
    QString dataDir;   // backups/ (and the station's records, as the configuration's neighbours)
    QString logDir;
    QString crashDir;
};

// programDir: the executable's folder; workingDir: where the log goes beside the program.
AppFolders appFolders(const QString& programDir, const QString& workingDir);
// The running program's folders.
AppFolders appFolders();
// The folder the package installs the programs to ("/usr/bin").
QString installBinDir();
