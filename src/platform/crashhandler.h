#pragma once

// Writes a report of every crash into a dump directory: a minidump on Windows, a text report
// with a backtrace elsewhere.

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QString>

// Installs the platform's crash writer for an existing directory (crashhandler_<os>.cpp).
void installCrashWriter(const QString& dumpDir);

// A relative dumpPath is taken beside the executable. The directory is created with its
// parents; if it still does not exist nothing is installed and false is returned.
inline bool installCrashHandler(const QString& dumpPath) {
    const QString dir = QDir::isRelativePath(dumpPath)
                            ? QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" + dumpPath)
                            : QDir::cleanPath(dumpPath);
    QDir().mkpath(dir);
    if (!QDir(dir).exists()) {
        qDebug("Failed to set dump path which not exists: %s", qPrintable(dir));
        return false;
    }
    installCrashWriter(dir);
    return true;
}
