#pragma once

// Starts a downloaded installer and ends the program so the installer can replace it. Windows
// runs the program's own launcher script on the installer through the script host; Linux gives
// the download its execute bit and starts it detached. Both pass an argument list, never a
// command line. Tests install their own launcher to record what would have run.

#include <QString>
#include <cstdlib>

class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;

    // True when the installer (or its launcher) started; false when it could not.
    virtual bool start(const QString& launcherScript, const QString& installer); // installerlauncher_<os>.cpp
    // Ends the process at once with exit code 0.
    virtual void endProgram() { std::_Exit(0); }

    // The launcher in use; the platform's unless a test installed its own.
    static InstallerLauncher& current() { return installed() ? *installed() : platformLauncher(); }
    // Installs a launcher (not owned); nullptr goes back to the platform's.
    static void install(InstallerLauncher* launcher) { installed() = launcher; }

private:
    static InstallerLauncher*& installed() {
        static InstallerLauncher* launcher = nullptr;
        return launcher;
    }
    static InstallerLauncher& platformLauncher() {
        static InstallerLauncher launcher;
        return launcher;
    }
};
