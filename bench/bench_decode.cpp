// Decoding speed of recorded files. Generates a capture of mixed frames with a few corrupt
// ones and some stray bytes, then measures in one run:
//   floor:  reading the file in blocks and computing crc32Update over it, which every decoder pays;
//   decode: the full decode into the output text file, logging at debug level to a file as the
//           program does.
//   before: with --before-cli PATH, another build's `dazirarav-cli decode` of the same capture, as
//           a process, and whether its output is byte for byte this build's.
// usage: bench_decode [MiB (default 256)] [directory for the files (default: a temporary one)]
//                     [--before-cli PATH]

#include "core/crc.h"
#include "core/frames.h"
#include "core/log.h"
#include "core/recorddecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr qint64 kBlockSize = 1024 * 1024;

QByteArray floats(QRandomGenerator& rng, int count, double range) {
    QByteArray bytes(count * 4, '\0');
    for (int i = 0; i < count; ++i) {
        const float v = float((rng.generateDouble() * 2 - 1) * range);
        std::memcpy(bytes.data() + 4 * i, &v, 4);
    }
    return bytes;
}

QByteArray words(QRandomGenerator& rng, int count) {
    QByteArray bytes(count * 4, '\0');
    for (int i = 0; i < count; ++i) {
        const quint32 v = rng.generate();
        std::memcpy(bytes.data() + 4 * i, &v, 4);
    }
    return bytes;
}

QByteArray ahrsPayload(QRandomGenerator& rng, quint32 timeUs, bool withMag) {
    QByteArray p(reinterpret_cast<const char*>(&timeUs), 4);
    p += floats(rng, 3, 180); // pitch, roll, yaw
    p += floats(rng, 3, 2);   // acceleration in g
    p += floats(rng, 3, 250); // rates in deg/s
    p += floats(rng, 1, 40);  // temperature
    if (withMag)
        p += floats(rng, 3, 0.6);
    return p;
}

QByteArray gpsUwbPayload(QRandomGenerator& rng, quint32 timeUs) {
    QByteArray p(reinterpret_cast<const char*>(&timeUs), 4);
    p += words(rng, 1);
    p += floats(rng, 11, 100);
    p += words(rng, 14); // GPS time, fix, position and the unused bytes around them
    p += floats(rng, 8, 5);
    p += words(rng, 4);
    p += floats(rng, 40, 50); // frame nodes (ids included: any bits)
    p += words(rng, 8);
    p += words(rng, 175); // pass nodes
    p += words(rng, 35);
    p.truncate(1162);
    return p;
}

// Frames by count: half AHRS (0x0002), 30 % with magnetometer (0x0003), 5 % GPS/UWB (0x0109),
// 15 % ids the decoder counts but does not write; one frame in 1000 has a flipped bit and one
// gap in 2000 holds stray bytes.
bool writeCapture(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QRandomGenerator rng(20240611);
    QByteArray chunk;
    quint32 timeUs = 0;
    qint64 written = 0;
    while (written < size) {
        timeUs += 1000;
        const quint32 pick = rng.bounded(100);
        QByteArray frame;
        if (pick < 50)
            frame = frames::buildDeviceFrame(0x0002, ahrsPayload(rng, timeUs, false));
        else if (pick < 80)
            frame = frames::buildDeviceFrame(0x0003, ahrsPayload(rng, timeUs, true));
        else if (pick < 85)
            frame = frames::buildDeviceFrame(0x0109, gpsUwbPayload(rng, timeUs));
        else
            frame = frames::buildDeviceFrame(pick < 93 ? 34 : 255, words(rng, pick < 93 ? 13 : 20));
        if (rng.bounded(1000) == 0) {
            const int bit = int(rng.bounded(quint32(frame.size() * 8)));
            frame[bit / 8] = char(frame[bit / 8] ^ (1 << (bit % 8)));
        }
        if (rng.bounded(2000) == 0)
            frame.prepend(words(rng, 1 + int(rng.bounded(8u))));
        chunk += frame;
        if (chunk.size() >= kBlockSize) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    written += file.write(chunk);
    return file.flush() && written >= size;
}

double mbPerSecond(qint64 bytes, qint64 ns) {
    return double(bytes) / (1024.0 * 1024.0) / (double(ns) / 1e9);
}

// Reads the file in blocks with a running CRC over every byte: the least any decoder does.
double floorSpeed(const QString& path, quint32* crc) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    std::unique_ptr<quint8[]> block(new quint8[kBlockSize]);
    QElapsedTimer clock;
    clock.start();
    quint32 running = 1;
    qint64 total = 0;
    qint64 got;
    while ((got = file.read(reinterpret_cast<char*>(block.get()), kBlockSize)) > 0) {
        running = crc32Update(running, block.get(), quint32(got));
        total += got;
    }
    const qint64 ns = clock.nsecsElapsed();
    *crc = running;
    return mbPerSecond(total, ns);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QString beforeCli;
    const int beforeAt = int(args.indexOf("--before-cli"));
    if (beforeAt > 0 && beforeAt + 1 < args.size()) {
        beforeCli = args[beforeAt + 1];
        args.erase(args.begin() + beforeAt, args.begin() + beforeAt + 2);
    }
    const qint64 mib = args.size() > 1 ? args.at(1).toLongLong() : 256;
    QTemporaryDir temporary;
    const QString dir = args.size() > 2 ? args.at(2) : temporary.path();
    if (mib <= 0 || dir.isEmpty()) {
        std::fprintf(stderr, "usage: bench_decode [MiB] [directory]\n");
        return 2;
    }
    startLogging(dir + "/log/");

    const QString capture = dir + "/bench_capture.dat";
    if (!writeCapture(capture, mib * 1024 * 1024)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(capture));
        return 1;
    }
    const qint64 size = QFileInfo(capture).size();

    quint32 crc = 0;
    floorSpeed(capture, &crc); // warm the page cache
    const double floor = floorSpeed(capture, &crc);

    std::atomic<bool> stop{false};
    QElapsedTimer clock;
    clock.start();
    const DecodeOutcome outcome = decodeRecordedFile(capture, dir, RecordDecoder::Ahrs, stop);
    const double decode = mbPerSecond(size, clock.nsecsElapsed());
    stopLogging();

    QTextStream out(stdout);
    out.setCodec("UTF-8");
    out << "capture: " << size << " bytes (" << mib << " MiB), " << outcome.okCount << " good frames, "
        << outcome.errorCount << " CRC errors, output " << QFileInfo(outcome.outputPath).size() << " bytes\n";
    out << "status: " << outcome.finalText << '\n';
    out << QString::asprintf("floor (read + crc32Update): %.1f MB/s (crc %08x)\n", floor, crc);
    out << QString::asprintf("decode:                     %.1f MB/s\n", decode);
    out << QString::asprintf("decode / floor:             %.3f (goal >= 0.6)\n", decode / floor);
    if (!beforeCli.isEmpty()) {
        QTemporaryDir beforeDir;
        QElapsedTimer beforeClock;
        beforeClock.start();
        const int exitCode = QProcess::execute(beforeCli, {"decode", capture, beforeDir.path()});
        const double before = mbPerSecond(size, beforeClock.nsecsElapsed());
        QFile ours(outcome.outputPath), theirs(beforeDir.filePath(QFileInfo(outcome.outputPath).fileName()));
        bool same = ours.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly) &&
                    ours.size() == theirs.size();
        while (same && !ours.atEnd())
            same = ours.read(kBlockSize) == theirs.read(kBlockSize);
        out << QString::asprintf("before (%s decode, exit %d): %.1f MB/s, %.3f of the floor; output %s\n",
                                 qPrintable(beforeCli), exitCode, before, before / floor,
                                 same ? "byte for byte the same" : "DIFFERS");
    }
    return outcome.result == DecodeOutcome::Decoded ? 0 : 1;
}
