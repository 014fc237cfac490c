// A long 1000 Hz session over a lossy line: module-sim streams with 1 % of its frames corrupted
// and 1 % dropped, telling in a sent log what became of each, while dazirarav-cli streams from
// it through the program's link worker. Every 30 s the client's resident memory and its link
// thread's CPU time are sampled; at the end the rows it printed are compared with the sent log:
// every intact frame once and in order, no corrupted one. Duration in seconds: first argument
// (default 600).

#include "soakprobe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

constexpr int kSampleSeconds = 30;

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(10, atoi(argv[1])) : 600;
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir dir;
    const QString sentLog = dir.filePath("sent.log");
    const QString rowsFile = dir.filePath("rows.csv");

    QProcess sim;
    sim.start(bin + "/module-sim",
              {"--serial", "--rate", "1000", "--corrupt", "0.01", "--drop", "0.01", "--sent-log", sentLog});
    if (!sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "module-sim did not start\n");
        return 1;
    }
    const QString pty = QString::fromUtf8(sim.readLine()).trimmed().section(' ', 1);

    QProcess client;
    client.setStandardOutputFile(rowsFile);
    client.start(bin + "/dazirarav-cli",
                 {"stream", "--seconds", QString::number(seconds), "--serial", pty, "--baud", "2000000"});
    if (!client.waitForStarted()) {
        std::fprintf(stderr, "dazirarav-cli did not start\n");
        return 1;
    }
    const qint64 pid = client.processId();

    std::printf("link soak: 1000 Hz, 1 %% corrupted, 1 %% dropped, %d s through dazirarav-cli stream\n",
                seconds);
    std::printf("  time  resident  link thread CPU s/s  process CPU s/s\n");
    QString linkThread;
    long afterFirstMinute = 0, last = 0;
    double linkFirst = -1, linkLast = 0, processFirst = 0, processLast = 0;
    qint64 firstAt = 0, lastAt = 0;
    QElapsedTimer clock;
    clock.start();
    // A first sample soon after the start, as the base of the CPU figures.
    for (int wait = 2; client.state() == QProcess::Running && clock.elapsed() < (seconds - 2) * 1000LL;
         wait = kSampleSeconds) {
        QThread::sleep(wait);
        if (linkThread.isEmpty())
            linkThread = SoakProbe::threadStatPath(pid, "LinkWorker");
        const long resident = SoakProbe::residentKiB(pid);
        const double linkCpu = SoakProbe::statCpuSeconds(linkThread);
        const double processCpu = SoakProbe::statCpuSeconds(QStringLiteral("/proc/%1/stat").arg(pid));
        const qint64 at = clock.elapsed();
        if (resident == 0 || processCpu < 0)
            break;
        if (linkFirst < 0) {
            linkFirst = linkCpu;
            processFirst = processCpu;
            firstAt = at;
        } else {
            std::printf("  %4lld s  %6ld KiB  %.4f  %.4f\n", at / 1000, resident,
                        (linkCpu - linkLast) * 1000 / (at - lastAt),
                        (processCpu - processLast) * 1000 / (at - lastAt));
        }
        if (afterFirstMinute == 0 && at >= 60000)
            afterFirstMinute = resident;
        last = resident;
        linkLast = linkCpu;
        processLast = processCpu;
        lastAt = at;
        std::fflush(stdout);
    }
    client.waitForFinished(seconds * 1000 + 30000);
    sim.terminate(); // the simulator ends its sent log as it stops
    sim.waitForFinished(10000);

    if (linkThread.isEmpty())
        std::printf("the link thread was not found by name: no thread figure\n");
    if (lastAt > firstAt)
        std::printf("link thread CPU: %.4f s per s of stream; whole client process: %.4f s per s\n",
                    (linkLast - linkFirst) * 1000 / (lastAt - firstAt),
                    (processLast - processFirst) * 1000 / (lastAt - firstAt));
    std::printf("resident memory: %ld KiB after the first minute, %ld KiB at the end, growth %ld KiB\n",
                afterFirstMinute, last, last - afterFirstMinute);
    std::printf("client exit code %d\n", client.exitCode());
    const SoakProbe::Delivery delivery =
        SoakProbe::compare(SoakProbe::readSentLog(sentLog), SoakProbe::firstColumnStamps(rowsFile));
    SoakProbe::printDelivery(delivery);
    return delivery.exact() ? 0 : 1;
}
