// The noise analysis's input: a recording read into inertial samples, their time base, the
// Allan deviation with its fit and Welch's spectrum, on short, wrapping and irregular time
// stamps. The first input byte chooses how the rest is taken:
//   0: the bytes are the recording itself;
//   1: records of a time stamp and six floats, each stamp as given;
//   2: the same on a regular time base from a start and a step (the start near 2^32 wraps);
//   3: the regular time base with gaps of whole steps where a record asks for one.
// In 1 to 3 the records go into the file as the three frame kinds that carry samples, with
// other frames, corrupted frames and stray bytes between them; the reader finds exactly the
// intact ones. In 2 and 3 the sample period, the gaps and the duration are the ones built.
// Nothing crashes; for finite samples every figure is finite, τ0 positive, the cluster times
// increasing and the deviations non-negative within their intervals.

#include "fuzzinput.h"

#include "core/allandeviation.h"
#include "core/frames.h"
#include "core/imuseries.h"
#include "core/noisereport.h"
#include "core/protocolids.h"
#include "core/welchpsd.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>

namespace {

constexpr quint32 kRecordSize = 4 + 6 * 4; // time stamp and six floats
constexpr quint32 kHeadSize = 1 + 4 + 2;   // mode, start, step

const QString& recordingPath() {
    static QTemporaryDir dir(fuzz::scratchDirTemplate());
    static const QString path = dir.filePath(QStringLiteral("run.dat"));
    return path;
}

template <typename T> T readAt(const quint8* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T> void writeAt(QByteArray& bytes, int offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

struct Sample {
    quint32 timeUs;
    std::array<float, ImuSeries::AxisCount> values;
};

// The payload of one frame kind carrying the sample, the rest of the record filled from the draw.
QByteArray payloadFor(quint16 id, const Sample& s, fuzz::Draw& draw) {
    const bool gpsUwb = id == DeviceMessage::RecordedGpsUwb;
    QByteArray payload(gpsUwb ? 32 + int(draw.next() % 40) : id == DeviceMessage::AhrsData ? 44 : 56, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(draw.next());
    writeAt(payload, 0, s.timeUs);
    // gyro x/y/z, acc x/y/z: at 8 in the GPS/UWB record; acc before gyro, at 16, in the AHRS one.
    const int gyro = gpsUwb ? 8 : 28;
    const int acc = gpsUwb ? 20 : 16;
    for (int a = 0; a < 3; ++a) {
        writeAt(payload, gyro + 4 * a, s.values[size_t(ImuSeries::GyroX + a)]);
        writeAt(payload, acc + 4 * a, s.values[size_t(ImuSeries::AccX + a)]);
    }
    return payload;
}

// A frame that is not intact: its CRC, or a byte of its header or payload, changed.
QByteArray corrupted(QByteArray frame, fuzz::Draw& draw) {
    const int at = (draw.next() & 1) ? frame.size() - 1 - int(draw.next() % 4)
                                     : int(draw.next() % quint64(frame.size()));
    frame[at] = char(quint8(frame[at]) ^ quint8(1 + draw.next() % 255));
    return frame;
}

// Bytes that cannot start a frame.
QByteArray stray(fuzz::Draw& draw) {
    QByteArray bytes(1 + int(draw.next() % 16), '\0');
    for (char& b : bytes) {
        b = char(draw.next());
        if (quint8(b) == frames::kDeviceSync1)
            b = 0;
    }
    return bytes;
}

bool allFinite(const ImuSeries& series) {
    for (int a = 0; a < ImuSeries::AxisCount; ++a)
        for (float v : series.axis(a))
            if (!std::isfinite(v))
                return false;
    return true;
}

void checkAllan(const std::vector<AllanPoint>& curve, size_t n, double tau0, bool finite) {
    for (size_t i = 0; i < curve.size(); ++i) {
        const AllanPoint& p = curve[i];
        fuzz::check(p.m >= 1 && 2 * p.m <= n - 1, "a cluster fits the samples");
        fuzz::check(p.tau == double(p.m) * tau0 && p.tau > 0, "a cluster time is m·τ0");
        fuzz::check(i == 0 || (p.m > curve[i - 1].m && p.tau > curve[i - 1].tau), "cluster times increase");
        if (!finite)
            continue;
        fuzz::check(std::isfinite(p.adev) && p.adev >= 0, "a finite, non-negative deviation");
        fuzz::check(std::isfinite(p.lower) && std::isfinite(p.upper) && p.lower >= 0 && p.lower <= p.adev &&
                        p.adev <= p.upper,
                    "the interval holds the deviation");
        fuzz::check(std::isfinite(p.edf) && p.edf >= 1, "degrees of freedom");
    }
    if (!finite)
        return;
    const NoiseFit fit = AllanDeviation::fit(curve);
    for (double figure : {fit.N, fit.B, fit.K, fit.C, fit.tauB})
        fuzz::check(std::isfinite(figure) && figure >= 0, "finite, non-negative noise figures");
    if (!curve.empty()) {
        fuzz::check(fit.tauB >= curve.front().tau && fit.tauB <= curve.back().tau,
                    "the minimum lies on the curve");
        for (const AllanPoint& p : curve)
            fuzz::check(std::isfinite(fit.model(p.tau)), "a finite fitted curve");
    }
}

void checkSpectrum(const ImuSeries& series, double tau0, bool finite) {
    const size_t n = series.size();
    const size_t segment = WelchPsd::defaultSegment(n);
    fuzz::check(segment >= 2 && (segment <= n || n < 2) && (segment & (segment - 1)) == 0,
                "a power-of-two segment within the samples");
    for (int a = 0; a < ImuSeries::AxisCount; ++a) {
        const std::vector<double> psd = WelchPsd::compute(series.axis(a).data(), n, 1.0 / tau0, segment);
        fuzz::check(psd.size() == (n >= segment ? segment / 2 + 1 : 0), "a density per bin");
        if (finite)
            for (double d : psd)
                fuzz::check(std::isfinite(d) && d >= 0, "a finite, non-negative density");
    }
    const QByteArray csv = WelchPsd::csv(series, 1.0 / tau0, segment);
    fuzz::check(csv.count('\n') == 1 + (n >= segment ? int(segment / 2 + 1) : 0), "a row per bin");
}

void analyse(const ImuSeries& series, fuzz::Draw& draw) {
    const size_t n = series.size();
    const double tau0 = series.samplePeriod();
    fuzz::check(tau0 >= 0 && std::isfinite(tau0), "a sample period");
    fuzz::check(series.gapCount() <= (n > 0 ? n - 1 : 0), "at most a gap per step");
    fuzz::check(series.durationSeconds() >= 0, "a duration");
    if (!(tau0 > 0))
        return;
    const bool finite = allFinite(series);
    const std::vector<quint64> sizes = AllanDeviation::clusterSizes(n);
    for (int a = 0; a < ImuSeries::AxisCount; ++a)
        checkAllan(AllanDeviation::compute(series.axis(a).data(), n, tau0, sizes), n, tau0, finite);
    checkSpectrum(series, tau0, finite);
    // The whole report, which runs the axes in threads: one input in eight.
    if ((draw.next() & 7) == 0) {
        const NoiseReport report = NoiseReport::analyse(series);
        fuzz::check(report.samples() == (n >= 3 ? n : 0), "the report counts the samples");
        if (report.samples()) {
            fuzz::check(report.tau0() == tau0, "the report's τ0 is the sample period");
            report.allanCsv();
            report.kalibrYaml();
            report.summaryLines();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    recordingPath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeadSize)
        return 0;
    const fuzz::ExactBytes input(data, size);
    fuzz::Draw draw(data, size);
    const int mode = input.data()[0] & 3;
    const quint32 start = readAt<quint32>(input.data() + 1);
    const quint32 step = readAt<quint16>(input.data() + 5);

    QByteArray file;
    std::vector<Sample> written;
    quint64 gaps = 0;
    quint64 total = 0; // the steps built, in µs
    if (mode == 0) {
        file = QByteArray(reinterpret_cast<const char*>(input.data()), int(input.size()));
    } else {
        quint32 time = start;
        for (quint32 at = kHeadSize; at + kRecordSize <= input.size(); at += kRecordSize) {
            const quint8* record = input.data() + at;
            Sample s;
            s.timeUs = readAt<quint32>(record);
            for (int a = 0; a < ImuSeries::AxisCount; ++a)
                s.values[size_t(a)] = readAt<float>(record + 4 + 4 * a);
            if (mode != 1) {
                if (!written.empty()) {
                    // A gap is two to nine steps in one.
                    const quint32 steps = mode == 3 && (s.timeUs & 3) == 0 ? 2 + (s.timeUs >> 2) % 8 : 1;
                    gaps += steps > 1 ? 1 : 0;
                    time += steps * step;
                    total += steps * step;
                }
                s.timeUs = time;
            }
            written.push_back(s);
            const quint64 r = draw.next();
            static const quint16 kinds[] = {DeviceMessage::AhrsData, DeviceMessage::RecordedAhrsMag,
                                            DeviceMessage::RecordedGpsUwb};
            const quint16 id = kinds[r % 3];
            if ((r >> 8) % 8 == 0)
                file += stray(draw);
            if ((r >> 11) % 8 == 0)
                file += frames::buildDeviceFrame(DeviceMessage::AhrsData + 7, payloadFor(id, s, draw));
            if ((r >> 14) % 8 == 0)
                file += corrupted(frames::buildDeviceFrame(id, payloadFor(id, s, draw)), draw);
            file += frames::buildDeviceFrame(id, payloadFor(id, s, draw));
        }
    }
    {
        QFile out(recordingPath());
        fuzz::check(out.open(QIODevice::WriteOnly) && out.write(file) == file.size(),
                    "the recording is written");
    }
    ImuSeries series;
    QString error;
    const bool read = ImuSeries::readRecording(recordingPath(), &series, &error);
    fuzz::check(read == (series.size() > 0) && read == error.isEmpty(), "samples or a reason");
    if (mode != 0) {
        fuzz::check(series.size() == written.size(), "every intact frame is read");
        const std::vector<quint32> stamps = series.timeUs();
        std::array<std::vector<float>, ImuSeries::AxisCount> axes;
        for (int a = 0; a < ImuSeries::AxisCount; ++a)
            axes[size_t(a)] = series.axis(a);
        for (size_t i = 0; i < written.size(); ++i) {
            fuzz::check(stamps[i] == written[i].timeUs, "the time stamps as written");
            for (int a = 0; a < ImuSeries::AxisCount; ++a)
                fuzz::check(std::memcmp(&axes[size_t(a)][i], &written[i].values[size_t(a)], sizeof(float)) ==
                                0,
                            "the samples as written");
        }
        if (mode != 1 && written.size() >= 2) {
            fuzz::check(series.durationSeconds() == double(total) * 1e-6, "the duration built");
            // The median step is the regular one while fewer than half the steps are gaps.
            if (2 * gaps < written.size() - 1) {
                fuzz::check(series.samplePeriod() == step * 1e-6, "the period built");
                fuzz::check(step == 0 || series.gapCount() == gaps, "the gaps built");
            }
        }
    }
    analyse(series, draw);
    return 0;
}
