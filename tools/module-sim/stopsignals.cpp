/*
 * Delivers SIGINT and SIGTERM through a self-pipe: the handler writes the signal number as one
 * byte, and a notifier on the read end emits stopRequested per byte in the event loop.
 */
#include "stopsignals.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Global because the handler cannot reach the object; -1 while no pipe is open.
int g_pipe[2] = {-1, -1};

void onSignal(int signalNumber) {
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Non-blocking, so a full pipe drops the byte instead of stalling the handler.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        qWarning("cannot watch for SIGINT and SIGTERM: no pipe");
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::onReadable);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

StopSignals::~StopSignals() {
    if (!m_notifier)
        return;
    // Default handlers return before the pipe closes, so no handler writes to a closed descriptor.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void StopSignals::onReadable() {
    unsigned char byte = 0;
    // Drains every queued byte, since several signals may arrive before one notification.
    while (::read(g_pipe[0], &byte, 1) == 1)
        Q_EMIT stopRequested(byte);
}
