/*
 * Decodes CAN data messages into one AhrsData record that lives across calls. Messages 101..105
 * carry little-endian floats that go straight into fields. Messages 370, 374 and 378 keep raw
 * 16-bit triples and flag bits. When 378 arrives, computeRawSet scales whatever triples were
 * stored last into the same fields and packs the flags into time_us.
 */
#include "candata.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr double kAccScale = 0.000610352;
constexpr double kGyroScale = 0.0192261;
constexpr double kAngleScale = 0.01;

// Four little-endian bytes are reinterpreted as a float through memcpy rather than a pointer cast.
float floatAt(const quint8* d) {
    const quint32 bits = qFromLittleEndian<quint32>(d);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

qint16 i16At(const quint8* d) {
    return qFromLittleEndian<qint16>(d);
}

void readTriple(const quint8* d, qint16 (&out)[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = i16At(d + 2 * i);
}

// Example: 0x20 becomes 0x40 and 0x40 becomes 0x20. 0x60 and all other bits keep their value.
quint8 swapBits5And6(quint8 flags) {
    const quint8 bit5 = flags & 0x20;
    const quint8 bit6 = flags & 0x40;
    return quint8((flags & ~0x60) | (bit5 << 1) | (bit6 >> 1));
}

} // namespace

CanDataAssembler::Result CanDataAssembler::take(const TPCANMsg& message) {
    // Never more than 8 data bytes; a short message leaves the missing ones at 0.
    quint8 d[8] = {};
    std::memcpy(d, message.DATA, qMin<size_t>(message.LEN, sizeof d));

    switch (message.ID) {
    case 101:
        m_record.roll = floatAt(d);
        m_record.pitch = floatAt(d + 4);
        return {Outcome::Stored, 0};
    case 102:
        m_record.yaw = floatAt(d);
        m_record.gyroX = floatAt(d + 4);
        return {Outcome::Stored, 0};
    case 103:
        m_record.gyroY = floatAt(d);
        m_record.gyroZ = floatAt(d + 4);
        return {Outcome::Stored, 0};
    case 104:
        m_record.accX = floatAt(d);
        m_record.accY = floatAt(d + 4);
        return {Outcome::Stored, 0};
    case 105:
        m_record.accZ = floatAt(d);
        // Temperature arrives as signed hundredths. Example: raw 2534 gives 25.34.
        m_record.Temperature = float(i16At(d + 4) / 100.0);
        // The last two bytes are the sample index that the caller delivers with the completed
        // record.
        return {Outcome::Completed, qFromLittleEndian<quint16>(d + 6)};
    case 370:
        readTriple(d, m_rawAcc);
        m_accFlags = d[6] & 0x70;
        return {Outcome::Stored, 0};
    case 374:
        readTriple(d, m_rawAngle);
        m_angleFlags = d[6] & 0xE0;
        return {Outcome::Stored, 0};
    case 378:
        readTriple(d, m_rawGyro);
        m_gyroFlags = swapBits5And6(d[6] & 0x70);
        computeRawSet();
        return {Outcome::Completed, 1};
    default:
        return {};
    }
}

void CanDataAssembler::computeRawSet() {
    // Each raw count is multiplied by its scale. Example: raw acceleration 1000 gives 0.610352,
    // and raw angle 4500 gives 45.
    m_record.accX = float(m_rawAcc[0] * kAccScale);
    m_record.accY = float(m_rawAcc[1] * kAccScale);
    m_record.accZ = float(m_rawAcc[2] * kAccScale);
    m_record.gyroX = float(m_rawGyro[0] * kGyroScale);
    m_record.gyroY = float(m_rawGyro[1] * kGyroScale);
    m_record.gyroZ = float(m_rawGyro[2] * kGyroScale);
    m_record.roll = float(m_rawAngle[0] * kAngleScale);
    m_record.pitch = float(m_rawAngle[1] * kAngleScale);
    m_record.yaw = float(m_rawAngle[2] * kAngleScale);

    // Status word: angle flags in bits 8..6, gyro flags in 5..3, acceleration flags in 2..0.
    // The gyro flags were stored with bits 5 and 6 swapped and are read back as bits 5, 6, 4.
    const quint32 angle = quint32(m_angleFlags >> 5) & 0x7;
    // Reading bit 5 as the top bit and bit 6 as the middle bit undoes the swap, so gyro equals
    // bits 6..4 of the received byte. Example: received 0x30 is stored as 0x50 and gives 3.
    const quint32 gyro = (quint32(m_gyroFlags >> 5) & 1) << 2 | (quint32(m_gyroFlags >> 6) & 1) << 1 |
                         (quint32(m_gyroFlags >> 4) & 1);
    const quint32 acc = quint32(m_accFlags >> 4) & 0x7;
    // For the raw set, time_us holds this status word. Example: angle flags 0xE0, gyro 3 and acc
    // flags 0x10 give 7<<6 | 3<<3 | 1 = 473.
    m_record.time_us = angle << 6 | gyro << 3 | acc;
}
