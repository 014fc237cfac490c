#pragma once

// The module's side of the CAN data messages: one measurement record as the float set
// 101..105 or as the raw set 370/374/378, each message 8 data bytes, little-endian.

#include "core/payloadrecords.h"

#include <QVector>

namespace candataencoder {

// 101 roll, pitch; 102 yaw, gyro x; 103 gyro y, z; 104 acc x, y; 105 acc z, temperature
// × 100 as i16, sample index as u16.
QVector<TPCANMsg> floatSet(const AhrsData& record, quint16 sampleIndex);

// 370 acceleration, 374 roll, pitch, yaw, 378 gyro, each three i16 in the units the host
// scales them by; the flag bytes are clear.
QVector<TPCANMsg> rawSet(const AhrsData& record);

} // namespace candataencoder
