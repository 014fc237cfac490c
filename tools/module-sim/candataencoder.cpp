/*
 * Encodes one measurement record as CAN messages of 8 data bytes each. Floats are stored bit for
 * bit in little-endian order. Scaled values are divided by their scale, rounded, clamped to the
 * signed 16-bit range and stored little-endian.
 */
#include "candataencoder.h"

#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace candataencoder {

namespace {

constexpr double kAccScale = 0.000610352;
constexpr double kGyroScale = 0.0192261;
constexpr double kAngleScale = 0.01;

TPCANMsg message(quint32 id) {
    TPCANMsg m;
    m.ID = id;
    m.MSGTYPE = 2; // extended identifier, as everything on this bus
    m.LEN = 8;
    return m;
}

void putFloat(quint8* d, float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, d);
}

TPCANMsg floatPair(quint32 id, float first, float second) {
    TPCANMsg m = message(id);
    putFloat(m.DATA, first);
    putFloat(m.DATA + 4, second);
    return m;
}

// Example: 1.0 at scale 0.01 gives 100, while 400 at scale 0.01 would give 40000 and is clamped to
// 32767.
qint16 scaled(double value, double scale) {
    const double raw = std::round(value / scale);
    return qint16(
        qBound<double>(std::numeric_limits<qint16>::min(), raw, std::numeric_limits<qint16>::max()));
}

// The three values fill bytes 0..5 in x, y, z order.
TPCANMsg rawTriple(quint32 id, double x, double y, double z, double scale) {
    TPCANMsg m = message(id);
    qToLittleEndian(scaled(x, scale), m.DATA);
    qToLittleEndian(scaled(y, scale), m.DATA + 2);
    qToLittleEndian(scaled(z, scale), m.DATA + 4);
    return m;
}

} // namespace

QVector<TPCANMsg> floatSet(const AhrsData& r, quint16 sampleIndex) {
    // Message 105 is built by hand because it mixes a float, an i16 and a u16.
    TPCANMsg last = message(105);
    putFloat(last.DATA, r.accZ);
    // Temperature is stored times 100, e.g. 25.3 °C as 2530; the sample index follows in bytes
    // 6-7.
    qToLittleEndian(scaled(r.Temperature, 0.01), last.DATA + 4);
    qToLittleEndian(sampleIndex, last.DATA + 6);
    QVector<TPCANMsg> messages;
    messages.reserve(5);
    // The messages are ordered 101 to 105, with the mixed message last.
    messages << floatPair(101, r.roll, r.pitch) << floatPair(102, r.yaw, r.gyroX)
             << floatPair(103, r.gyroY, r.gyroZ) << floatPair(104, r.accX, r.accY) << last;
    return messages;
}

QVector<TPCANMsg> rawSet(const AhrsData& r) {
    QVector<TPCANMsg> messages;
    messages.reserve(3);
    messages << rawTriple(370, r.accX, r.accY, r.accZ, kAccScale)
             << rawTriple(374, r.roll, r.pitch, r.yaw, kAngleScale)
             << rawTriple(378, r.gyroX, r.gyroY, r.gyroZ, kGyroScale);
    return messages;
}

} // namespace candataencoder
