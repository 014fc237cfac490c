// Allan deviation of a long recording: three hours at 400 Hz, six axes. Writes the recording
// (message-2 frames of white noise and a slow random walk, the time stamps crossing the u32 wrap),
// then times reading it back and the whole analysis, as `dazirarav-cli analyze allan` runs them.
// usage: bench_allan [hours (default 3)] [directory for the file (default: a temporary one)]

#include "core/frames.h"
#include "core/imuseries.h"
#include "core/noisereport.h"
#include "core/payloadrecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double hours = argc > 1 ? std::atof(argv[1]) : 3.0;
    QTemporaryDir temp;
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    const QString path = dir + "/allan_bench.dat";
    const double rate = 400;
    const qint64 samples = qint64(hours * 3600 * rate);

    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::mt19937 rng(1);
        std::normal_distribution<float> normal;
        float walk[6] = {};
        QByteArray block;
        quint32 timeUs = 0xF0000000u;
        for (qint64 i = 0; i < samples; ++i, timeUs += 2500) {
            float v[6];
            for (int a = 0; a < 6; ++a) {
                walk[a] += 1e-5f * normal(rng);
                v[a] = walk[a] + (a < 3 ? 0.2f : 0.002f) * normal(rng);
            }
            AhrsData r;
            r.time_us = timeUs;
            r.gyroX = v[0], r.gyroY = v[1], r.gyroZ = v[2];
            r.accX = v[3], r.accY = v[4], r.accZ = 1 + v[5];
            block += frames::buildDeviceFrame(2, QByteArray(reinterpret_cast<const char*>(&r), sizeof r));
            if (block.size() > (1 << 20)) {
                file.write(block);
                block.clear();
            }
        }
        file.write(block);
    }
    const double mib = QFile(path).size() / 1048576.0;

    // Processor time beside the wall clock: on a shared machine the wall clock also counts the
    // waits for a free core.
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    ImuSeries series;
    QString error;
    if (!ImuSeries::readRecording(path, &series, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 readMs = timer.elapsed();
    const double cpuRead = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const NoiseReport report = NoiseReport::analyse(series);
    const qint64 totalMs = timer.elapsed();
    const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("recording: %.2f h at %.0f Hz, %lld samples, %.1f MiB\n", hours, rate,
                static_cast<long long>(series.size()), mib);
    std::printf("read %.2f s, Allan deviation of 6 axes (%zu cluster times) %.2f s, total %.2f s "
                "(processor time: read %.2f s, total %.2f s, all threads)\n",
                readMs / 1000.0, report.curve(0).size(), (totalMs - readMs) / 1000.0, totalMs / 1000.0,
                cpuRead, cpuSeconds);
    for (const QString& line : report.summaryLines())
        std::printf("%s\n", qPrintable(line));
    return 0;
}
