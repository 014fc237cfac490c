// A day of recording: 24 hours at 1 kHz of message-2 frames (about 4.5 GB; white noise and a
// slow random walk, the stamps crossing the u32 wrap and one module restart), then
//   analysis: `dazirarav-cli analyze allan` as a process, its wall time and peak memory
//             (/usr/bin/time), beside the same run of another build's CLI when one is named;
//   replay:   this program again as a process that opens the recording in ReplayPlayer, plays
//             it as fast as it goes, seeks while the index is built and after, and reports when
//             the first frame was handed over, how long the index took and its peak memory.
// Each figure is printed beside its goal. The recording is deleted at the end unless --keep.
// usage: bench_day_recording [--hours H] [--dir DIR (default /tmp)] [--before-cli PATH] [--keep]

#include "core/frames.h"
#include "core/payloadrecords.h"
#include "link/replayplayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <random>
#include <sys/resource.h>

namespace {

constexpr double kRateHz = 1000;

bool writeRecording(const QString& path, double hours) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 samples = qint64(hours * 3600 * kRateHz);
    std::mt19937 rng(1);
    std::normal_distribution<float> normal;
    float walk[6] = {};
    QByteArray block;
    quint32 timeUs = 0xF0000000u;
    for (qint64 i = 0; i < samples; ++i, timeUs += 1000) {
        if (i == samples / 2)
            timeUs = 0; // the module restarted
        AhrsData r;
        float* axes[6] = {&r.gyroX, &r.gyroY, &r.gyroZ, &r.accX, &r.accY, &r.accZ};
        for (int a = 0; a < 6; ++a) {
            walk[a] += 1e-5f * normal(rng);
            *axes[a] = walk[a] + (a < 3 ? 0.2f : 0.002f) * normal(rng);
        }
        r.accZ += 1;
        r.time_us = timeUs;
        block += frames::buildDeviceFrame(2, QByteArray(reinterpret_cast<const char*>(&r), sizeof r));
        if (block.size() > (4 << 20)) {
            if (file.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    return file.write(block) == block.size() && file.flush();
}

struct Measured {
    bool ok = false;
    double wallSeconds = 0;
    double peakMb = 0;
    QString output;
};

// Runs a program under /usr/bin/time for its wall time and peak resident memory.
Measured measure(const QString& program, const QStringList& args, const QString& timeFile) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("/usr/bin/time", QStringList{"-f", "%e %M", "-o", timeFile, program} + args);
    Measured m;
    if (!process.waitForFinished(-1))
        return m;
    m.output = QString::fromUtf8(process.readAll());
    QFile file(timeFile);
    if (!file.open(QIODevice::ReadOnly))
        return m;
    // The last line: a failing program's exit status comes first.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    const QList<QByteArray> figures = lines.last().split(' ');
    if (figures.size() != 2)
        return m;
    m.ok = process.exitStatus() == QProcess::NormalExit;
    m.wallSeconds = figures[0].toDouble();
    m.peakMb = figures[1].toDouble() / 1024.0;
    return m;
}

double peakMbOfThisProcess() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The replay half, run as a process of its own so its peak memory is its own.
int replay(const QString& path) {
    QElapsedTimer clock;
    clock.start();
    ReplayPlayer player;
    qint64 firstFrameMs = -1, indexedMs = -1;
    QObject::connect(&player, &ReplayPlayer::positionChanged, [&](qint64 us) {
        if (firstFrameMs < 0 && us > 0)
            firstFrameMs = clock.elapsed();
    });
    QObject::connect(&player, &ReplayPlayer::indexProgress, [&](int percent) {
        if (percent == 100 && indexedMs < 0) {
            indexedMs = clock.elapsed();
            // Seeks across the whole recording once the index is complete, each playing on.
            for (double at : {0.9, 0.1, 0.5})
                player.seek(qint64(at * double(player.durationUs())));
            QTimer::singleShot(2000, qApp, &QCoreApplication::quit);
        }
    });
    QString error;
    if (!player.open(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    player.setSpeed(ReplayPlayer::kAsFastAsPossible);
    player.play();
    // A seek while the index is still being built.
    QTimer::singleShot(1500, &player, [&] { player.seek(player.durationUs() / 2); });
    QCoreApplication::exec();
    std::printf("replay: first frame after %lld ms, index of %llu frames (%.1f h) in %.1f s, peak %.0f MB\n",
                static_cast<long long>(firstFrameMs), static_cast<unsigned long long>(player.frameCount()),
                double(player.durationUs()) / 3.6e9, double(indexedMs) / 1000.0, peakMbOfThisProcess());
    return firstFrameMs >= 0 && indexedMs >= 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == "--replay")
        return replay(args[2]);
    double hours = 24;
    QString dir = QDir::tempPath(), beforeCli;
    bool keep = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--hours" && i + 1 < args.size())
            hours = args[++i].toDouble();
        else if (args[i] == "--dir" && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == "--before-cli" && i + 1 < args.size())
            beforeCli = args[++i];
        else if (args[i] == "--keep")
            keep = true;
    }
    const QString path = dir + "/day_recording_bench.dat";
    QTemporaryDir work(dir + "/day_recording_bench-XXXXXX");
    QElapsedTimer timer;
    timer.start();
    if (!QFile::exists(path) && !writeRecording(path, hours)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("recording: %.1f h at %.0f Hz, %.2f GB (written in %.0f s)\n", hours, kRateHz,
                double(QFile(path).size()) / 1e9, timer.elapsed() / 1000.0);
    std::fflush(stdout);

    const QString cli = app.applicationDirPath() + "/dazirarav-cli";
    const QString timeFile = work.filePath("time.txt");
    QStringList clis{cli};
    if (!beforeCli.isEmpty())
        clis.prepend(beforeCli);
    for (const QString& program : clis) {
        const Measured m =
            measure(program, {"analyze", "allan", path, "--out", work.filePath("allan")}, timeFile);
        std::printf("analysis (%s): %s, wall %.1f s (goal <= 60 s), peak %.0f MB (goal <= 1000 MB)\n",
                    program == cli ? "this build" : qPrintable(program), m.ok ? "done" : "FAILED",
                    m.wallSeconds, m.peakMb);
        if (!m.ok)
            std::printf("%s\n", qPrintable(m.output.right(2000)));
        std::fflush(stdout);
    }

    const Measured r = measure(app.applicationFilePath(), {"--replay", path}, timeFile);
    std::printf("%s", qPrintable(r.output));
    std::printf(
        "replay process: %s, wall %.1f s, peak %.0f MB (goal <= 300 MB; first frame goal <= 1000 ms)\n",
        r.ok ? "done" : "FAILED", r.wallSeconds, r.peakMb);
    if (!keep)
        QFile::remove(path);
    return 0;
}
