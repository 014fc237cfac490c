#include "crashhandler.h"

#include <QFile>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Everything the handler needs is prepared here beforehand: it may only call
// async-signal-safe functions (backtrace is not strictly one, but is loaded ahead).
char g_dumpDir[4096];
char g_appName[256];
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
char g_altStack[64 * 1024];

// Appends to a fixed buffer, cutting what does not fit.
class Text {
public:
    Text& operator<<(const char* text) {
        while (*text && m_length + 1 < sizeof(m_buffer)) {
            m_buffer[m_length++] = *text++;
        }
        m_buffer[m_length] = '\0';
        return *this;
    }
    Text& operator<<(unsigned long long value) {
        char digits[21];
        char* first = digits + sizeof(digits) - 1;
        *first = '\0';
        do {
            *--first = char('0' + value % 10);
            value /= 10;
        } while (value);
        return *this << first;
    }
    Text& hex(unsigned long long value) {
        char digits[24] = "0x";
        int count = 2;
        for (int shift = 60; shift >= 0; shift -= 4) {
            digits[count++] = "0123456789abcdef"[(value >> shift) & 0xF];
        }
        digits[count] = '\0';
        return *this << digits;
    }
    const char* data() const { return m_buffer; }
    size_t size() const { return m_length; }

private:
    char m_buffer[4608] = {};
    size_t m_length = 0;
};

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written <= 0) {
            return;
        }
        data += written;
        size -= size_t(written);
    }
}

void onCrash(int sig, siginfo_t* info, void*) {
    const unsigned long long now = (unsigned long long)time(nullptr);
    Text path;
    path << g_dumpDir << "/crash-" << now << "-" << (unsigned long long)getpid() << ".txt";
    const int fd = open(path.data(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        Text head;
        head << "Crash report of " << g_appName << "\nsignal: " << (unsigned long long)sig << " ("
             << signalName(sig) << ")\naddress: ";
        head.hex((unsigned long long)(uintptr_t)info->si_addr)
            << "\npid: " << (unsigned long long)getpid() << "\ntime: " << now << "\nbacktrace:\n";
        writeAll(fd, head.data(), head.size());
        void* frames[128];
        backtrace_symbols_fd(frames, backtrace(frames, 128), fd);
        close(fd);
    }
    // The disposition is back to the default (SA_RESETHAND): end the way the crash would have.
    raise(sig);
}

} // namespace

void installCrashWriter(const QString& dumpDir) {
    const QByteArray dir = QFile::encodeName(dumpDir);
    strncpy(g_dumpDir, dir.constData(), sizeof(g_dumpDir) - 1);
    strncpy(g_appName, QCoreApplication::applicationName().toUtf8().constData(), sizeof(g_appName) - 1);

    // The first call loads the unwinder, which would allocate inside the handler otherwise.
    void* frame[1];
    backtrace(frame, 1);

    // A stack overflow leaves no stack to run the handler on.
    stack_t altStack = {};
    altStack.ss_sp = g_altStack;
    altStack.ss_size = sizeof(g_altStack);
    sigaltstack(&altStack, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kCrashSignals) {
        sigaction(sig, &action, nullptr);
    }
}
