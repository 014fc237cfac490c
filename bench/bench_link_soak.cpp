// A long 1000 Hz session over the module simulator: dazirarav-cli streams from module-sim on
// a pseudo-terminal while this program samples the client's resident memory. Prints the
// samples and the growth from the first minute to the end. Duration in seconds: first
// argument (default 600).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstdio>

namespace {

// Resident memory of a process in KiB, from /proc; 0 when it cannot be read.
long residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(60, atoi(argv[1])) : 600;
    const QString bin = QCoreApplication::applicationDirPath();

    QProcess sim;
    sim.start(bin + "/module-sim", {"--serial", "--rate", "1000"});
    if (!sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "module-sim did not start\n");
        return 1;
    }
    const QString pty = QString::fromUtf8(sim.readLine()).trimmed().section(' ', 1);

    QProcess client;
    client.setStandardOutputFile(QProcess::nullDevice());
    client.start(bin + "/dazirarav-cli",
                 {"stream", "--seconds", QString::number(seconds), "--serial", pty, "--baud", "2000000"});
    if (!client.waitForStarted()) {
        std::fprintf(stderr, "dazirarav-cli did not start\n");
        return 1;
    }

    constexpr int kSampleSeconds = 30;
    long afterFirstMinute = 0;
    long last = 0;
    QElapsedTimer clock;
    clock.start();
    std::printf("soak: 1000 Hz for %d s, resident memory of the link client\n", seconds);
    while (client.state() == QProcess::Running && clock.elapsed() < (seconds - 2) * 1000LL) {
        QThread::sleep(kSampleSeconds);
        last = residentKiB(client.processId());
        if (last == 0)
            break;
        const qint64 at = clock.elapsed() / 1000;
        if (afterFirstMinute == 0 && at >= 60)
            afterFirstMinute = last;
        std::printf("  %4lld s  %6ld KiB\n", static_cast<long long>(at), last);
        std::fflush(stdout);
    }
    client.waitForFinished(30000);
    sim.terminate();
    sim.waitForFinished();
    std::printf("growth from the first minute to the end: %ld KiB\n", last - afterFirstMinute);
    return 0;
}
