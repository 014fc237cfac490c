/*
 * Opens a pseudo-terminal device in raw mode and watches it with a socket notifier, so each
 * readable event drains the descriptor into frames and adds to bytesReceived, while write pushes a
 * whole buffer through the non-blocking descriptor. A read that hits end of file or an error other
 * than EAGAIN closes the device and emits deviceLost. open and the destructor both go through
 * close, so reopening first releases the old descriptor and notifier.
 */
#include "ptyhost.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyHost::PtyHost(QObject* parent) : QObject(parent) {}

PtyHost::~PtyHost() {
    close();
}

namespace {

// Rates not listed here map to B0.
speed_t speedCode(quint32 baud) {
    switch (baud) {
    case 9600:
        return B9600;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return B0;
    }
}

} // namespace

bool PtyHost::open(const QString& path, quint32 baud) {
    close();
    // Non-blocking, so reads and writes give EAGAIN instead of waiting; O_NOCTTY keeps the
    // terminal from becoming this process's controlling terminal.
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    termios tio{};
    ::tcgetattr(m_fd, &tio);
    ::cfmakeraw(&tio);
    if (baud > 0 && ::cfsetspeed(&tio, speedCode(baud)) != 0)
        return false;
    ::tcsetattr(m_fd, TCSANOW, &tio);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyHost::readAvailable);
    return true;
}

void PtyHost::close() {
    // The notifier goes before the descriptor is closed, so nothing is left watching a closed
    // descriptor.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool PtyHost::write(const QByteArray& bytes) {
    int done = 0;
    while (m_fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += int(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{m_fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return done == bytes.size();
}

void PtyHost::readAvailable() {
    char buffer[8192];
    for (;;) {
        // Reads until EAGAIN, since one notifier event may cover more than one 8 KiB buffer.
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            bytesReceived += quint64(n);
            frames.feed(QByteArray(buffer, int(n)));
        } else if (n < 0 && errno == EAGAIN) {
            return;
        } else { // hang-up (EIO) or end of file: the device is gone
            close();
            Q_EMIT deviceLost();
            return;
        }
    }
}
