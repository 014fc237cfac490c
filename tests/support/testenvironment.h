#pragma once

// What every test of the program's state needs: a temporary base directory for the settings
// store (its configuration directory is <base>/config), the value types registered, and the
// process-wide state back at its start values between test functions.

#include <QString>
#include <QTemporaryDir>

class TestEnvironment {
public:
    // Points the settings store at a new temporary directory and registers the value types.
    TestEnvironment();

    bool isValid() const { return m_base.isValid(); }
    QString basePath() const { return m_base.path(); }
    QString configDir() const { return m_base.path() + "/config"; }

    // Every process-wide flag, counter and text back to its value at start.
    static void resetProcessState();

    // Protocol pauses and time-outs of upgrade runs started from now on, in this process and in
    // the programs it starts, shortened against the module simulator, which answers at once; or
    // back at full length, for a test of the pacing itself.
    static void shortenPacing();
    static void fullLengthPacing();

private:
    QTemporaryDir m_base;
};
