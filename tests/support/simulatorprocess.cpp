/*
 * Starts the module-sim program from the build's bin directory with the given arguments and
 * collects, line by line from its standard output, the serial path and CAN interface it prints.
 * start and terminate poll with QTest::qWait rather than blocking, and the destructor falls back
 * to kill when terminate does not report a clean exit. Standard error goes straight to the test's
 * own.
 */
#include "simulatorprocess.h"

#include <QDeadlineTimer>
#include <QTest>

SimulatorProcess::SimulatorProcess(const QStringList& arguments) : m_arguments(arguments) {
    m_process.setProgram(QStringLiteral(DAZI_BIN_DIR "/module-sim"));
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

SimulatorProcess::~SimulatorProcess() {
    if (m_process.state() != QProcess::NotRunning && !terminate()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool SimulatorProcess::start(int timeoutMs) {
    const bool wantSerial = m_arguments.contains(QStringLiteral("--serial"));
    const bool wantCan = m_arguments.contains(QStringLiteral("--can"));
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    // The deadline starts only once the process has started, so start can take up to twice
    // timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        readLines();
        if ((!wantSerial || !m_serialPath.isEmpty()) && (!wantCan || !m_canInterface.isEmpty()))
            return true;
        QTest::qWait(10);
    }
    return false;
}

bool SimulatorProcess::terminate(int timeoutMs) {
    m_process.terminate();
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning)
        QTest::qWait(10);
    return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}

void SimulatorProcess::readLines() {
    m_buffer += m_process.readAllStandardOutput();
    int end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        // m_buffer keeps a partial line until its newline arrives in a later read; a repeated
        // announcement replaces the earlier value.
        const QString line = QString::fromLocal8Bit(m_buffer.left(end)).trimmed();
        m_buffer.remove(0, end + 1);
        if (line.startsWith(QLatin1String("serial: ")))
            m_serialPath = line.mid(8);
        else if (line.startsWith(QLatin1String("can: virtualcan ")))
            m_canInterface = line.mid(16);
    }
}
