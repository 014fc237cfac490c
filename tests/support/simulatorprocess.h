#pragma once

// Runs bin/module-sim as a child process and reads the lines it announces its transports
// with ("serial: <path>", "can: virtualcan <interface>").

#include <QProcess>
#include <QStringList>

class SimulatorProcess {
public:
    explicit SimulatorProcess(const QStringList& arguments);
    // Stops the simulator with SIGTERM (SIGKILL if it does not end) and waits for it.
    ~SimulatorProcess();

    // Starts it and waits until every transport asked for (--serial, --can) is announced.
    // Runs the event loop meanwhile: this process may be hosting the virtual CAN bus.
    bool start(int timeoutMs = 10000);
    // Sends SIGTERM and waits for the end; true when it ended by itself with exit code 0.
    bool terminate(int timeoutMs = 10000);

    QString serialPath() const { return m_serialPath; }
    QString canInterface() const { return m_canInterface; }
    QProcess& process() { return m_process; }

private:
    void readLines();

    QStringList m_arguments;
    QProcess m_process;
    QByteArray m_buffer;
    QString m_serialPath;
    QString m_canInterface;
};
