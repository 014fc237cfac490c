#include "ptyport.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Stream output waiting beyond this is dropped: the line cannot carry the stream.
constexpr int kStreamBacklog = 4096;
// A host that keeps asking and never reads must not grow the queue without end.
constexpr int kReplyBacklog = 1 << 20;
// A paced line catches up on late timer ticks, but on no more than this share of a second:
// after the host stopped reading for a while, the line does not run unpaced.
constexpr qint64 kPaceCatchUpDivisor = 4;
constexpr qint64 kMinPaceBurst = 64;

// The kernel's termios2, which carries the line rate as a number (any rate, not only the
// B* constants); the C library's termios has a different size and no such fields.
struct KernelTermios2 {
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed, c_ospeed;
};
const unsigned long kGetTermios2 = _IOR('T', 0x2A, KernelTermios2);
const unsigned long kSetTermios2 = _IOW('T', 0x2B, KernelTermios2);
constexpr tcflag_t kRateBits = 0010017;     // CBAUD
constexpr tcflag_t kRateAsNumber = 0010000; // BOTHER

// The rate the terminal is set to, by us or by the host; 0 when it cannot be read.
quint32 lineRate(int fd) {
    KernelTermios2 tio{};
    return ::ioctl(fd, kGetTermios2, &tio) == 0 ? quint32(tio.c_ospeed) : 0;
}

void setLineRate(int fd, quint32 baud) {
    KernelTermios2 tio{};
    if (::ioctl(fd, kGetTermios2, &tio) != 0)
        return;
    tio.c_cflag = (tio.c_cflag & ~kRateBits) | kRateAsNumber;
    tio.c_ispeed = tio.c_ospeed = speed_t(baud);
    ::ioctl(fd, kSetTermios2, &tio);
}

QString systemError(const char* what) {
    return QString::fromLatin1(what) + ": " + QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

PtyPort::PtyPort(QObject* parent) : QObject(parent) {
    m_paceTimer.setTimerType(Qt::PreciseTimer);
    m_paceTimer.setInterval(1);
    connect(&m_paceTimer, &QTimer::timeout, this, &PtyPort::pump);
}

PtyPort::~PtyPort() {
    close();
}

bool PtyPort::open(quint32 baud, QString* error) {
    close();
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        *error = systemError("cannot create a pseudo-terminal");
        close();
        return false;
    }
    m_path = QString::fromLocal8Bit(::ptsname(m_master));
    m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &tio) != 0) {
        *error = systemError("cannot open the pseudo-terminal's device");
        close();
        return false;
    }
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B115200);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    // A host that opens the terminal without choosing a rate is on the module's rate.
    if (baud > 0)
        setLineRate(m_slave, baud);

    m_baud = baud;
    m_bytesPerSecond = baud / 10;
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyPort::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyPort::pump);
    return true;
}

void PtyPort::close() {
    m_paceTimer.stop();
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
    m_pending.clear();
}

void PtyPort::writeReply(const QByteArray& bytes) {
    if (!isOpen() || m_pending.size() + bytes.size() > kReplyBacklog)
        return;
    m_pending.append(bytes);
    pump();
}

bool PtyPort::writeStream(const QByteArray& bytes) {
    // What the line sent since the last tick leaves the queue first.
    pump();
    if (!isOpen() || m_pending.size() > kStreamBacklog)
        return false;
    m_pending.append(bytes);
    pump();
    return true;
}

void PtyPort::pump() {
    if (!isOpen())
        return;
    if (m_bytesPerSecond == 0) {
        writeMaster(m_pending.size());
        // The host reads slower than we write: go on when the terminal takes more.
        m_writeNotifier->setEnabled(!m_pending.isEmpty());
        return;
    }
    if (!m_paceTimer.isActive()) {
        if (m_pending.isEmpty())
            return;
        m_paceClock.start();
        m_pacedBytes = 0;
        m_paceTimer.start();
    }
    qint64 owed = m_paceClock.nsecsElapsed() * m_bytesPerSecond / 1000000000 - m_pacedBytes;
    const qint64 burst = qMax<qint64>(kMinPaceBurst, m_bytesPerSecond / kPaceCatchUpDivisor);
    if (owed > burst) {
        m_pacedBytes += owed - burst;
        owed = burst;
    }
    if (owed > 0)
        m_pacedBytes += writeMaster(owed);
    if (m_pending.isEmpty())
        m_paceTimer.stop();
}

bool PtyPort::hostOnLineRate() const {
    return m_baud == 0 || lineRate(m_slave) == m_baud;
}

qint64 PtyPort::writeMaster(qint64 count) {
    count = qMin<qint64>(count, m_pending.size());
    if (count <= 0)
        return 0;
    if (!hostOnLineRate()) { // the host's receiver makes nothing of bytes at another rate
        m_pending.remove(0, int(count));
        return count;
    }
    const ssize_t written = ::write(m_master, m_pending.constData(), size_t(count));
    if (written <= 0)
        return 0;
    m_pending.remove(0, int(written));
    return written;
}

void PtyPort::readMaster() {
    char buffer[4096];
    QByteArray bytes;
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, int(n));
    }
    if (!bytes.isEmpty() && hostOnLineRate())
        Q_EMIT received(bytes);
}
