/*
 * Builds the module's default parameter table and keeps each entry as a raw 32-bit pattern, with
 * floats going in and out through memcpy. The CRC in entry 126 is computed from the first 126
 * entries after the defaults are written.
 */
#include "parametertable.h"

#include "core/crc.h"

#include <QtEndian>
#include <cstring>

namespace {

// memcpy copies the exact bit pattern without breaking aliasing rules, so value() reads back the
// very same float.
quint32 bitsOf(float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

ParameterTable::ParameterTable(quint32 firmwareVersion, quint32 hardwareVersion, int rateHz,
                               bool streamAtStart) {
    const struct {
        int index;
        float value;
    } defaults[] = {
        {0, float(firmwareVersion)},         // SoftwareVersion
        {1, float(hardwareVersion)},         // HardwareVersion
        {2, 1},                              // Param_Version
        {3, 115200},                         // Serial_Baud
        {4, 101},                            // Imu_Orientation: the first coordinate system code
        {5, 10},                             // Gyro_Bias_Del: automatic zero-bias on
        {6, 2000},                           // Over_Range_Reset, deg/s
        {7, 1},                              // Static_Check
        {8, 0.012f},                         // GYRO_BIAS_X
        {9, -0.008f},                        // GYRO_BIAS_Y
        {10, 0.003f},                        // GYRO_BIAS_Z
        {11, 100},                           // Gyro_Calib_Vel
        {12, -40},                           // Min_Calib_Temp
        {13, 85},                            // Max_Calib_Temp
        {14, 80},                            // Calib_End_Temp
        {19, 2},                             // Acc_Range
        {20, 3},                             // Gyro_Range
        {21, float(rateHz)},                 // IMU_ODR
        {25, streamAtStart ? 1.0f : 100.0f}, // STREAM_MODE
        {26, 1000},                          // POINTS_EVERY_SCALE
        {28, 1},                             // ATT_MODE
        {29, 1},                             // CAN_ENABLE
        {30, 104},                           // I2C_ADDR (0x68)
        {31, 0x22},                          // FLTER_CTRL: third accelerometer and gyro filter
    };
    // Every index not in the list above (15..18, 22..24, 27 and 32..125) stays 0.0.
    m_bits.fill(bitsOf(0.0f));
    for (const auto& entry : defaults)
        m_bits[size_t(entry.index)] = bitsOf(entry.value);
    // This must follow the defaults, so that a fresh table's crcMatches() is true.
    updateCrc();
}

float ParameterTable::value(int index) const {
    float value;
    // The index is not checked here, so callers must stay within 0..126, which isIndex() tests.
    std::memcpy(&value, &m_bits[size_t(index)], sizeof value);
    return value;
}

quint32 ParameterTable::computeCrc() const {
    // 126 entries × 4 bytes make 504 bytes. The CRC entry itself is left out, so the CRC never
    // covers its own value.
    quint8 bytes[kCrcIndex * 4];
    for (int i = 0; i < kCrcIndex; ++i)
        qToLittleEndian(m_bits[size_t(i)], bytes + 4 * i);
    return crc32Update(1, bytes, sizeof bytes);
}
