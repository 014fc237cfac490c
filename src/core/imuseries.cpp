/*
 * Collects inertial samples column by column (the time stamp and six axes as raw 32-bit words) in
 * a block of 65536 rows, and moves each full block to a temporary file. append() also gathers the
 * time-stamp steps and each axis's running sums. Those feed samplePeriod(), gapCount(),
 * durationSeconds() and atRest() without reading the samples back. axis() and timeUs() rebuild one
 * column from the spilled blocks followed by the unspilled tail. readRecording() fills a fresh
 * series from the measurement frames of a recorded file.
 */
#include "imuseries.h"

#include "payloadrecords.h"
#include "protocolids.h"
#include "recorddecoder.h"
#include "timestamps.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Samples per block; a full block of all columns (1.75 MiB) goes to the temporary file at once.
constexpr size_t kBlockSamples = 65536;
// 65536 samples × 4 bytes = 262144 bytes (256 KiB) per column; seven columns make the 1.75 MiB
// block, and each column of a spilled block takes exactly this many bytes in the file.
constexpr qint64 kColumnBytes = qint64(kBlockSamples * sizeof(quint32));
// The table of counts below this limit has 2^20 quint64 entries (8 MiB) and is made on the first
// short step, so the median and gap figures need no sort of every step.
constexpr quint32 kShortStepLimit = 1u << 20; // µs; steps below are counted one value at a time
constexpr double kRestGyroStd = 1.0;          // °/s
constexpr double kRestAccStd = 0.05;          // g

// The fields of the GPS/UWB record that carry the inertial samples.
#pragma pack(push, 1)
struct GpsUwbInertial {
    quint32 time_us;
    quint8 unused4[4];
    float gyrox, gyroy, gyroz;
    float accx, accy, accz;
};
#pragma pack(pop)
static_assert(sizeof(GpsUwbInertial) == 32, "inertial head of the 0x0109 record");

// The float's bit pattern, so that every column, time stamps included, shares one quint32 layout;
// NaN and infinities keep their bits and come back as recorded.
quint32 bitsOf(float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

ImuSeries::ImuSeries() = default;
ImuSeries::~ImuSeries() = default;
ImuSeries::ImuSeries(ImuSeries&&) noexcept = default;
ImuSeries& ImuSeries::operator=(ImuSeries&&) noexcept = default;

const char* ImuSeries::axisName(int axis) {
    static const char* const names[AxisCount] = {"gyro_x", "gyro_y", "gyro_z", "acc_x", "acc_y", "acc_z"};
    return axis >= 0 && axis < AxisCount ? names[axis] : "";
}

// The step is taken against the previous stamp before this one is stored, so the first sample adds
// none. Non-finite values are stored but kept out of the sums. Each axis sums deviations from its
// first finite value: with readings near 1.0 g, d stays small and sumSquares keeps its digits. A
// time column that reaches 65536 rows is spilled.
void ImuSeries::append(quint32 timeUs, const std::array<float, AxisCount>& values) {
    if (m_haveStamp) {
        addStep(timestamps::step(m_lastStamp, timeUs));
    }
    m_haveStamp = true;
    m_lastStamp = timeUs;

    m_block[0].push_back(timeUs);
    for (int a = 0; a < AxisCount; ++a) {
        const float v = values[size_t(a)];
        m_block[size_t(a + 1)].push_back(bitsOf(v));
        AxisStats& s = m_axisStats[size_t(a)];
        if (!std::isfinite(v)) {
            ++s.nonFinite;
            continue;
        }
        if (s.finite++ == 0)
            s.first = v;
        const double d = double(v) - s.first;
        s.sum += d;
        s.sumSquares += d * d;
    }
    ++m_count;
    if (m_block[0].size() == kBlockSamples)
        spillBlock();
}

// A restart step only counts a new segment and enters no sum. A 1000 µs step adds to
// m_shortSteps[1000]; a 2 s step (2000000 µs) goes to m_longSteps; both add to m_totalStepUs.
void ImuSeries::addStep(quint32 step) {
    if (timestamps::isRestart(step)) {
        ++m_restarts;
        return;
    }
    ++m_stepCount;
    m_totalStepUs += step;
    if (step < kShortStepLimit) {
        if (m_shortSteps.empty())
            m_shortSteps.assign(kShortStepLimit, 0);
        ++m_shortSteps[step];
    } else {
        m_longSteps.push_back(step);
    }
}

// Writes the seven columns of the block one after another and flushes; only then is the block
// counted and cleared. On any failure the reason is kept and the samples stay in memory, and every
// later call returns at once. The temporary file is opened on the first spill.
void ImuSeries::spillBlock() {
    if (!m_storageError.isEmpty())
        return;
    if (!m_spill) {
        m_spill = std::make_unique<QTemporaryFile>();
        if (!m_spill->open()) {
            m_storageError = m_spill->errorString();
            return;
        }
    }
    for (const auto& column : m_block) {
        if (m_spill->write(reinterpret_cast<const char*>(column.data()), kColumnBytes) != kColumnBytes) {
            m_storageError = m_spill->errorString();
            return;
        }
    }
    if (!m_spill->flush()) {
        m_storageError = m_spill->errorString();
        return;
    }
    ++m_spilledBlocks;
    for (auto& column : m_block)
        column.clear();
}

// The file holds each block's seven columns in turn, so column c of block b starts at (b·7 +
// c)·262144: gyro_x (column 1) of block 1 starts at 8·262144 = 2097152. Spilled blocks fill the
// start of out and the unspilled tail follows, so out must hold m_count words.
bool ImuSeries::readColumn(int c, void* out) const {
    auto* at = static_cast<char*>(out);
    if (m_spilledBlocks > 0) {
        // A handle of its own: axes are read back by several threads at once.
        QFile file(m_spill->fileName());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (quint64 b = 0; b < m_spilledBlocks; ++b, at += kColumnBytes) {
            if (!file.seek(qint64(b) * kColumns * kColumnBytes + c * kColumnBytes) ||
                file.read(at, kColumnBytes) != kColumnBytes)
                return false;
        }
    }
    const std::vector<quint32>& rest = m_block[size_t(c)];
    if (!rest.empty()) // an empty series has no buffer to copy into
        std::memcpy(at, rest.data(), rest.size() * sizeof(quint32));
    return true;
}

// Column 0 holds the stamps, so axis a is column a + 1. A read failure gives an empty vector, the
// same as an empty series.
std::vector<float> ImuSeries::axis(int axis) const {
    std::vector<float> values(m_count);
    if (!readColumn(axis + 1, values.data()))
        return {};
    return values;
}

std::vector<float> ImuSeries::finiteAxis(int axis) const {
    std::vector<float> values = ImuSeries::axis(axis);
    values.erase(std::remove_if(values.begin(), values.end(), [](float v) { return !std::isfinite(v); }),
                 values.end());
    return values;
}

std::vector<quint32> ImuSeries::timeUs() const {
    std::vector<quint32> stamps(m_count);
    if (!readColumn(0, stamps.data()))
        return {};
    return stamps;
}

// The series is replaced by a fresh one before decoding, and after a failure it keeps what was
// decoded. Both AHRS ids share the AhrsData layout; 0x0109 frames give only their 32-byte inertial
// head. The checks run in order: file errors, then the temporary file, then an empty result.
bool ImuSeries::readRecording(const QString& path, ImuSeries* series, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QCoreApplication::translate("ImuSeries", "打不开文件：%1（%2）").arg(path, file.errorString());
        return false;
    }
    *series = ImuSeries();
    RecordDecoder decoder(QString(), RecordDecoder::FramesOnly);
    decoder.setFrameHandler([series](quint16 id, const quint8* payload, quint32 length) {
        if (id == DeviceMessage::AhrsData || id == DeviceMessage::RecordedAhrsMag) {
            const AhrsData r = recordFromBytes<AhrsData>(payload, length);
            series->append(r.time_us, {r.gyroX, r.gyroY, r.gyroZ, r.accX, r.accY, r.accZ});
        } else if (id == DeviceMessage::RecordedGpsUwb) {
            const GpsUwbInertial r = recordFromBytes<GpsUwbInertial>(payload, length);
            series->append(r.time_us, {r.gyrox, r.gyroy, r.gyroz, r.accx, r.accy, r.accz});
        }
    });
    switch (decoder.feedToEnd(file)) {
    case RecordDecoder::ReadFailed:
        *error =
            QCoreApplication::translate("ImuSeries", "读取文件出错：%1（%2）").arg(path, file.errorString());
        return false;
    case RecordDecoder::NotARecording:
        *error =
            QCoreApplication::translate("ImuSeries", "不是记录文件：%1（开头 4 MiB 中没有一帧完好的数据）")
                .arg(path);
        return false;
    case RecordDecoder::ReadToEnd:
        break;
    }
    if (!series->isIntact()) {
        *error =
            QCoreApplication::translate("ImuSeries", "无法写入临时文件（%1）").arg(series->storageError());
        return false;
    }
    if (series->size() == 0) {
        *error = QCoreApplication::translate("ImuSeries", "文件中没有测量数据：%1").arg(path);
        return false;
    }
    return true;
}

double ImuSeries::samplePeriod() const {
    if (m_stepCount == 0)
        return 0;
    // The step at rank count / 2, as a sort of all steps would give it.
    quint64 rank = m_stepCount / 2;
    for (size_t step = 0; step < m_shortSteps.size(); ++step) {
        if (rank < m_shortSteps[step])
            return double(step) * 1e-6;
        rank -= m_shortSteps[step];
    }
    std::vector<quint32> longSteps = m_longSteps;
    std::nth_element(longSteps.begin(), longSteps.begin() + std::ptrdiff_t(rank), longSteps.end());
    return double(longSteps[size_t(rank)]) * 1e-6;
}

quint64 ImuSeries::gapCount() const {
    const double period = samplePeriod();
    if (period <= 0)
        return 0;
    // 64 bits: a limit past 2^32 would wrap in 32.
    const quint64 limit = quint64(period * 1.5e6);
    quint64 gaps = 0;
    for (size_t step = size_t(std::min<quint64>(limit + 1, m_shortSteps.size())); step < m_shortSteps.size();
         ++step)
        gaps += m_shortSteps[step];
    for (const quint32 step : m_longSteps)
        gaps += step > limit ? 1 : 0;
    return gaps;
}

// Restart steps never reach m_totalStepUs, so the time across a restart is not counted.
double ImuSeries::durationSeconds() const {
    return double(m_totalStepUs) * 1e-6;
}

bool ImuSeries::atRest() const {
    for (int a = 0; a < AxisCount; ++a) {
        const AxisStats& s = m_axisStats[size_t(a)];
        if (s.finite < 2)
            continue;
        const double n = double(s.finite);
        // Sample variance from the shifted sums, (Σd² − (Σd)²/n)/(n − 1); the shift leaves it
        // unchanged, and max clamps a small negative from rounding. An axis with fewer than two
        // finite samples is skipped, so a series with none reads as at rest.
        const double variance = std::max(0.0, (s.sumSquares - s.sum * s.sum / n) / (n - 1));
        if (std::sqrt(variance) >= (isGyro(a) ? kRestGyroStd : kRestAccStd))
            return false;
    }
    return true;
}
