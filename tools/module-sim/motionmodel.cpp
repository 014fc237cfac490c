/*
 * Computes the simulated sensor readings as pure functions of the sample number and the output
 * rate. seconds() turns a sample into time, attitude() or onFaces() give the angles and their
 * rates, and gravity() turns roll and pitch into the accelerometer's reading. ahrs(), array() and
 * pedestrian() follow the moving model, while atRest() follows the still one with seeded noise. So
 * the same sample always yields the same record.
 */
#include "motionmodel.h"

#include <cmath>

namespace motion {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
// Yaw turns at a constant rate, so one full turn takes 36 s before wrapDegrees folds it back to 0.
constexpr double kYawRate = 10.0; // deg/s
constexpr double kRollAmplitude = 5.0, kRollHz = 0.1;
constexpr double kPitchAmplitude = 3.0, kPitchHz = 0.07;

double seconds(quint64 sample, int rateHz) {
    return double(sample) / rateHz;
}

// Angle in degrees folded into [-180, 180).
double wrapDegrees(double angle) {
    // Example: 190 gives floor(370 / 360) = 1 and so -170; 180 gives -180, hence the half-open
    // range.
    return angle - 360.0 * std::floor((angle + 180.0) / 360.0);
}

double temperature(double t) {
    // Swings 0.5 °C either side of 25 °C over a 600 s period.
    return 25.0 + 0.5 * std::sin(2 * kPi * t / 600.0);
}

struct Attitude {
    double roll, pitch, yaw;
    double rollRate, pitchRate, yawRate;
};

Attitude attitude(double t) {
    // The rates are the exact derivatives of the angles, so integrating the gyro reproduces the
    // attitude; roll rate peaks at 5 × 2π × 0.1 ≈ 3.14 deg/s.
    const double wr = 2 * kPi * kRollHz, wp = 2 * kPi * kPitchHz;
    return {kRollAmplitude * std::sin(wr * t),
            kPitchAmplitude * std::sin(wp * t),
            wrapDegrees(kYawRate * t),
            kRollAmplitude * wr * std::cos(wr * t),
            kPitchAmplitude * wp * std::cos(wp * t),
            kYawRate};
}

// Gravity seen by a sensor with this roll and pitch.
void gravity(double roll, double pitch, float& x, float& y, float& z) {
    // Level (roll = pitch = 0) gives (0, 0, 1) g; pitch -90, the "+X" face, gives x = 1 g.
    x = float(-std::sin(pitch * kDeg));
    y = float(std::sin(roll * kDeg) * std::cos(pitch * kDeg));
    z = float(std::cos(roll * kDeg) * std::cos(pitch * kDeg));
}

// Standard normal deviate for (sample, channel): Box-Muller over two hashed uniforms.
double gaussian(quint64 sample, quint64 channel) {
    auto uniform = [](quint64 x) {
        // SplitMix64 finaliser.
        x += 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        x ^= x >> 31;
        // Keeping the top 53 bits and adding half a step keeps the result strictly inside (0, 1),
        // so log() in the Box-Muller step never sees zero.
        return (double(x >> 11) + 0.5) / double(1ull << 53);
    };
    // Each sample owns 16 consecutive keys and each channel two of them, so channels 0..7 of
    // different samples never share a key; atRest uses channels 0..5.
    const quint64 key = sample * 16 + channel * 2;
    return std::sqrt(-2.0 * std::log(uniform(key))) * std::cos(2 * kPi * uniform(key + 1));
}

// The attitude along the faces: each held for positionSeconds, then a turn of kTurnSeconds to the
// next, the list repeating.
Attitude onFaces(double t, const SimOptions& o) {
    constexpr double kTurnSeconds = 0.3;
    const double period = o.positionSeconds + kTurnSeconds;
    // Example: positionSeconds 2 gives a period of 2.3 s; at t = 4.5 s step is 1 and into is 2.2,
    // so part below is 0.67, two thirds of the turn from face 1 to face 2.
    const qint64 step = qint64(std::floor(t / period));
    const double into = t - double(step) * period;
    // count is used as a modulus, so the faces list must not be empty whenever positionSeconds is
    // positive.
    const int count = int(o.faces.size());
    double roll = 0, pitch = 0, nextRoll = 0, nextPitch = 0;
    faceAttitude(o.faces[int(step % count)], &roll, &pitch);
    // While a face is held the rates are zero, and yaw is always 0 on the faces.
    if (into < o.positionSeconds)
        return {roll, pitch, 0, 0, 0, 0};
    faceAttitude(o.faces[int((step + 1) % count)], &nextRoll, &nextPitch);
    // part runs from 0 to 1 across the turn, and the returned rates are the constant slope of this
    // linear blend.
    const double part = (into - o.positionSeconds) / kTurnSeconds;
    return {roll + part * (nextRoll - roll),  pitch + part * (nextPitch - pitch), 0,
            (nextRoll - roll) / kTurnSeconds, (nextPitch - pitch) / kTurnSeconds, 0};
}

} // namespace

// Exact, case-sensitive match against the six names; roll and pitch are written only on a match.
bool faceAttitude(const QString& face, double* roll, double* pitch) {
    static const struct {
        const char* name;
        double roll, pitch;
    } faces[] = {{"+Z", 0, 0}, {"-Z", 180, 0}, {"+X", 0, -90}, {"-X", 0, 90}, {"+Y", 90, 0}, {"-Y", -90, 0}};
    for (const auto& f : faces) {
        if (face == QLatin1String(f.name)) {
            *roll = f.roll;
            *pitch = f.pitch;
            return true;
        }
    }
    return false;
}

AhrsData atRest(quint64 sample, int rateHz, const SimOptions& o) {
    // Without --positions the attitude is the fixed mount roll and pitch with zero rates, so the
    // gyro reads noise only.
    const Attitude a = o.positionSeconds > 0 ? onFaces(seconds(sample, rateHz), o)
                                             : Attitude{o.mount[0], o.mount[1], 0, 0, 0, 0};
    AhrsData d;
    d.time_us = timeStampUs(sample, rateHz);
    d.roll = float(a.roll);
    d.pitch = float(a.pitch);
    gravity(a.roll, a.pitch, d.accX, d.accY, d.accZ);
    const double rates[3] = {a.rollRate, a.pitchRate, a.yawRate};
    float* gyro[3] = {&d.gyroX, &d.gyroY, &d.gyroZ};
    float* acc[3] = {&d.accX, &d.accY, &d.accZ};
    // Noise is added per axis after gravity, gyro on channels 0..2 and accelerometer on 3..5, so
    // no two axes draw the same deviate.
    for (size_t axis = 0; axis < 3; ++axis) {
        *gyro[axis] = float(rates[axis] + o.gyroNoise[axis] * gaussian(sample, axis));
        *acc[axis] = float(*acc[axis] + o.accNoise[axis] * gaussian(sample, 3 + axis));
    }
    // The temperature is taken from the options as given, with none of temperature()'s drift.
    d.Temperature = float(o.temperature);
    return d;
}

quint32 timeStampUs(quint64 sample, int rateHz) {
    // Rounded, not truncated, so stamps stay on the ideal grid; the cast to 32 bits wraps after
    // 2^32 µs. Example: sample 5 at 100 Hz gives 50000 µs.
    return quint32(quint64(std::llround(double(sample) * 1e6 / rateHz)));
}

AhrsData ahrs(quint64 sample, int rateHz) {
    const double t = seconds(sample, rateHz);
    const Attitude a = attitude(t);
    AhrsData d;
    d.time_us = timeStampUs(sample, rateHz);
    d.roll = float(a.roll);
    d.pitch = float(a.pitch);
    d.yaw = float(a.yaw);
    gravity(a.roll, a.pitch, d.accX, d.accY, d.accZ);
    d.gyroX = float(a.rollRate);
    d.gyroY = float(a.pitchRate);
    d.gyroZ = float(a.yawRate);
    d.Temperature = float(temperature(t));
    return d;
}

AhrsArrayData array(quint64 sample, int rateHz) {
    const double t = seconds(sample, rateHz);
    const Attitude a = attitude(t);
    AhrsArrayData d;
    d.head = timeStampUs(sample, rateHz);
    for (int i = 0; i < AhrsArrayData::kUnits; ++i) {
        ArrayImuUnit& unit = d.units[i];
        // The bias grows linearly from the middle unit outward; with 33 units, integer division
        // makes kUnits / 2 equal 16, so unit 0 gets -0.016, unit 16 gets 0 and unit 32 gets
        // +0.016.
        const float bias = 0.001f * float(i - AhrsArrayData::kUnits / 2);
        gravity(a.roll, a.pitch, unit.accX, unit.accY, unit.accZ);
        unit.accX += bias;
        unit.accY -= bias;
        unit.gyroX = float(a.rollRate) + 10 * bias;
        unit.gyroY = float(a.pitchRate) - 10 * bias;
        unit.gyroZ = float(a.yawRate) + 5 * bias;
        unit.temperature = float(temperature(t) + 0.05 * i);
    }
    // The tail carries the low 32 bits of the sample number.
    d.tail = quint32(sample);
    return d;
}

PeopleNavPayload pedestrian(quint64 sample, int rateHz) {
    constexpr double kSide = 10.0, kSpeed = 1.25, kStepHz = 2.0;
    const double t = seconds(sample, rateHz);
    // One lap of the 40 m square at 1.25 m/s takes 32 s. Example: at t = 10 s along is 12.5 m,
    // side 1 and s 2.5 m, so the position is (10, 2.5) and the yaw is 90°.
    const double lap = 4 * kSide / kSpeed;
    const double along = std::fmod(t, lap) * kSpeed; // metres walked on this lap
    const int side = int(along / kSide) % 4;
    const double s = along - side * kSide;
    static const double corners[4][2] = {{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}};
    static const double directions[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const double stepPhase = std::fmod(t * kStepHz, 1.0);
    const double swing = std::sin(2 * kPi * kStepHz * t);

    PeopleNavPayload p;
    p.timeMs = quint32(quint64(std::llround(t * 1000.0)));
    p.roll100 = qint16(std::lround(200 * swing));
    p.pitch100 = qint16(std::lround(800 * swing));
    // Side 3 gives 270°, folded to -90° and sent as -9000 hundredths.
    p.yaw100 = qint16(std::lround(wrapDegrees(90.0 * side) * 100));
    p.pos[0] = float(corners[side][0] + directions[side][0] * s);
    p.pos[1] = float(corners[side][1] + directions[side][1] * s);
    p.pos[2] = 0;
    p.acc[0] = float(0.2 * swing);
    p.acc[1] = 0;
    p.acc[2] = float(1.0 + 0.3 * swing);
    // These are the derivatives of the 2° roll and 8° pitch swings set above, in deg/s.
    p.gyro[0] = float(2 * kPi * kStepHz * 2.0 * std::cos(2 * kPi * kStepHz * t));
    p.gyro[1] = float(2 * kPi * kStepHz * 8.0 * std::cos(2 * kPi * kStepHz * t));
    p.gyro[2] = 0;
    p.temperature = float(temperature(t));
    // The foot counts as standing for the first 40% of each half-second step.
    p.zupt = stepPhase < 0.4 ? 1 : 0;
    return p;
}

} // namespace motion
