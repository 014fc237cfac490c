#pragma once

// The parameter table entries a bench calibration writes, and what the module does with them:
// it subtracts GYRO_BIAS_X..Z (deg/s) from its rates, ACCEL_BIAS_X..Z (g) from its accelerations
// and INSTALL_ERR_ALPHA / BEAT (deg) from its roll / pitch.

namespace CalibrationEntry {
constexpr int kGyroBiasX = 8; // 8, 9, 10: x, y, z
constexpr int kMountRoll = 16;
constexpr int kMountPitch = 17;
constexpr int kAccelBiasX = 34; // 34, 35, 36: x, y, z
} // namespace CalibrationEntry
