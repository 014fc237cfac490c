// Feeds a recorded byte stream through the link worker's parse and dispatch path and prints
// MB/s and frames/s. The worker runs in its own thread and its page messages go to a
// receiver in the main thread, as in the program. Times are the working thread's CPU time, so
// that other load on a shared machine weighs as little as it can; the pages' thread's CPU time
// for taking the messages is printed beside it, so that work moved there shows.

#include "core/crc.h"
#include "core/frameparser.h"
#include "core/frames.h"
#include "core/log.h"
#include "core/metatypes.h"
#include "core/protocolids.h"
#include "link/imulinkworker.h"
#include "link/recvdatahandlemanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <time.h>

namespace {

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

int g_streamMiB = 64;

// Measurement frames with, now and then, a version message and a parameter message, and
// a few bytes of noise between frames, as a real line carries. The size in MiB is the
// first argument (default 64).
QByteArray recordedStream(int* frameCount) {
    QRandomGenerator random(7);
    QByteArray stream;
    stream.reserve(g_streamMiB << 20);
    AhrsData record;
    int frames = 0;
    while (stream.size() < (g_streamMiB << 20)) {
        record.time_us += 1000;
        record.roll = float(random.bounded(360.0) - 180);
        record.accZ = 1.0f;
        QByteArray payload(reinterpret_cast<const char*>(&record), sizeof record);
        if (frames % 1000 == 999)
            stream += frames::buildDeviceFrame(255, QByteArray(78, '\x01'));
        else
            stream += frames::buildDeviceFrame(2, payload);
        if (frames % 97 == 0)
            stream += QByteArray(3, '\xAA');
        ++frames;
    }
    *frameCount = frames;
    return stream;
}

// Counts the records that reach the pages' thread.
class Receiver : public QObject {
public:
    quint64 received = 0;
    void onMessage(int id, const QVariant&, const QVariant&) {
        if (id == PageMessage::AhrsRecord)
            ++received;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc > 1)
        g_streamMiB = qMax(1, atoi(argv[1]));
    // Logged to a file, as the program does.
    startLogging(QDir::tempPath() + "/dazirarav-bench-log/");
    registerMetaTypes();
    ensureLateMetaTypes();

    int frameCount = 0;
    const QByteArray stream = recordedStream(&frameCount);

    // The floor: every byte read once and run through the frame checksum, nothing else. Against
    // it, cutting the stream into checked frames with nothing done with them. Each the best of
    // three runs, taken in turns.
    const auto* bytes = reinterpret_cast<const quint8*>(stream.constData());
    const auto mbPerSecond = [&](auto&& run) {
        const double start = threadCpuSeconds();
        run();
        return stream.size() / 1e6 / (threadCpuSeconds() - start);
    };
    double floorMBs = 0;
    double parserMBs = 0;
    quint32 crc = 0;
    int frames = 0;
    for (int run = 0; run < 3; ++run) {
        floorMBs = qMax(floorMBs, mbPerSecond([&] { crc = crc32Update(1, bytes, quint32(stream.size())); }));
        parserMBs = qMax(parserMBs, mbPerSecond([&] {
                             FrameParser parser;
                             frames = 0;
                             parser.feed(bytes, stream.size(), [&](FrameParser::Result result) {
                                 frames += result == FrameParser::FrameReady;
                             });
                         }));
    }
    std::printf("read+CRC floor:      %.1f MB/s (CRC %08x)\n", floorMBs, crc);
    std::printf("frame parser alone:  %.1f MB/s (%d frames) = %.2f x the floor (goal >= 0.80)\n", parserMBs,
                frames, parserMBs / floorMBs);

    // This thread is the pages' thread; the worker parses in its own, as in the program.
    Receiver receiver;
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &receiver, &Receiver::onMessage);

    double seconds = 0;
    QThread linkThread;
    ImuLinkWorker worker;
    worker.moveToThread(&linkThread);
    QObject::connect(&linkThread, &QThread::started, &worker, [&] {
        // Reads of 4 KiB, as the serial port hands them over.
        constexpr int kReadSize = 4096;
        const double start = threadCpuSeconds();
        for (int offset = 0; offset < stream.size(); offset += kReadSize)
            worker.parseBytes(QByteArray::fromRawData(stream.constData() + offset,
                                                      qMin(kReadSize, stream.size() - offset)));
        seconds = threadCpuSeconds() - start;
        linkThread.quit();
    });
    QObject::connect(&linkThread, &QThread::finished, &app, &QCoreApplication::quit);
    const double pagesStart = threadCpuSeconds();
    linkThread.start();
    app.exec();
    linkThread.wait();
    QCoreApplication::processEvents(); // the last batch
    const double pagesSeconds = threadCpuSeconds() - pagesStart;

    const double mb = stream.size() / 1e6;
    stopLogging();
    std::printf(
        "link parse+dispatch: %.1f MB in %.3f CPU s = %.1f MB/s (goal >= 100), %.0f frames/s (%d frames, "
        "%llu records delivered; the pages' thread took them in %.3f CPU s, woken %llu times)\n",
        mb, seconds, mb / seconds, frameCount / seconds, frameCount,
        static_cast<unsigned long long>(receiver.received), pagesSeconds,
        static_cast<unsigned long long>(RecvDataHandleManager::instance()->deliveries()));
    return 0;
}
