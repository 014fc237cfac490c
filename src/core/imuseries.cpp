#include "imuseries.h"

#include "payloadrecords.h"
#include "protocolids.h"
#include "recorddecoder.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>

namespace {

constexpr size_t kBytesPerFrame = 54; // a message-2 frame: 6 header + 44 payload + 4 CRC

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

} // namespace

const char* ImuSeries::axisName(int axis) {
    static const char* const names[AxisCount] = {"gyro_x", "gyro_y", "gyro_z", "acc_x", "acc_y", "acc_z"};
    return axis >= 0 && axis < AxisCount ? names[axis] : "";
}

void ImuSeries::append(quint32 timeUs, const std::array<float, AxisCount>& values) {
    m_timeUs.push_back(timeUs);
    for (int a = 0; a < AxisCount; ++a)
        m_axes[size_t(a)].push_back(values[size_t(a)]);
}

void ImuSeries::reserve(size_t count) {
    m_timeUs.reserve(count);
    for (auto& axis : m_axes)
        axis.reserve(count);
}

bool ImuSeries::readRecording(const QString& path, ImuSeries* series, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QCoreApplication::translate("ImuSeries", "打不开文件：%1（%2）").arg(path, file.errorString());
        return false;
    }
    *series = ImuSeries();
    series->reserve(size_t(file.size()) / kBytesPerFrame + 1);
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
    if (!decoder.feedToEnd(file)) {
        *error =
            QCoreApplication::translate("ImuSeries", "读取文件出错：%1（%2）").arg(path, file.errorString());
        return false;
    }
    if (series->size() == 0) {
        *error = QCoreApplication::translate("ImuSeries", "文件中没有测量数据：%1").arg(path);
        return false;
    }
    return true;
}

double ImuSeries::samplePeriod() const {
    if (m_timeUs.size() < 2)
        return 0;
    std::vector<quint32> steps(m_timeUs.size() - 1);
    for (size_t i = 1; i < m_timeUs.size(); ++i)
        steps[i - 1] = m_timeUs[i] - m_timeUs[i - 1]; // modulo 2^32: the wrap is one more step
    auto middle = steps.begin() + std::ptrdiff_t(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle * 1e-6;
}

quint64 ImuSeries::gapCount() const {
    const double period = samplePeriod();
    if (period <= 0)
        return 0;
    // 64 bits: a median step past 2^32 / 1.5 µs (stamps that run backwards) has a limit beyond 32.
    const quint64 limit = quint64(period * 1.5e6);
    quint64 gaps = 0;
    for (size_t i = 1; i < m_timeUs.size(); ++i)
        gaps += quint32(m_timeUs[i] - m_timeUs[i - 1]) > limit ? 1 : 0;
    return gaps;
}

double ImuSeries::durationSeconds() const {
    quint64 total = 0;
    for (size_t i = 1; i < m_timeUs.size(); ++i)
        total += quint32(m_timeUs[i] - m_timeUs[i - 1]);
    return total * 1e-6;
}
