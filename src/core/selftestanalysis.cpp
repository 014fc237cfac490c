/*
 * Accumulates a self-test's records into running moments per channel and into the index steps
 * between neighbours, then reports them against a station recipe. add must see the records in
 * arrival order, since each step is taken from the previous index. measurements reads the moments
 * and framesLost at any time and emits only the figures whose recipe limit is set.
 */
#include "selftestanalysis.h"

#include <algorithm>
#include <cmath>

SelfTestAnalysis::SelfTestAnalysis(quint64 indexModulus) : m_modulus(indexModulus) {}

void SelfTestAnalysis::add(const AhrsData& s, quint32 index) {
    ++m_count;
    m_accNorm.add(std::sqrt(double(s.accX) * s.accX + double(s.accY) * s.accY + double(s.accZ) * s.accZ));
    m_temperature.add(s.Temperature);
    const float gyro[3] = {s.gyroX, s.gyroY, s.gyroZ};
    const float acc[3] = {s.accX, s.accY, s.accZ};
    for (int axis = 0; axis < 3; ++axis) {
        m_gyro[size_t(axis)].add(gyro[axis]);
        m_acc[size_t(axis)].add(acc[axis]);
    }
    if (m_haveIndex)
        m_steps.append((quint64(index) + m_modulus - m_lastIndex) % m_modulus);
    m_haveIndex = true;
    m_lastIndex = index;
}

qint64 SelfTestAnalysis::framesLost() const {
    QVector<quint64> positive;
    // Zero steps, a repeated index, are ignored. Example: steps 10, 10, 20, 10 have median 10, so
    // 20 rounds to two intervals and counts one lost frame, while the others count none.
    for (const quint64 step : m_steps) {
        if (step > 0)
            positive.append(step);
    }
    if (positive.isEmpty())
        return 0;
    QVector<quint64> sorted = positive;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    // For an even count the upper middle element serves as the usual step, without averaging.
    const double usual = double(sorted[sorted.size() / 2]);
    qint64 lost = 0;
    for (const quint64 step : positive)
        lost += std::max<qint64>(0, std::llround(double(step) / usual) - 1);
    return lost;
}

QVector<StationMeasurement> SelfTestAnalysis::measurements(const StationRecipe& recipe) const {
    QVector<StationMeasurement> out;
    auto add = [&out](const StationLimit& limit, const QString& name, double value, const QString& unit,
                      const QString& reason) {
        if (limit.isSet())
            out.append({name, value, limit, unit, reason});
    };
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    add(recipe.accNorm, "accNorm", m_accNorm.mean(), "g", "ACC_NORM");
    for (int axis = 0; axis < 3; ++axis)
        add(recipe.gyroBias, QStringLiteral("gyroBias") + kAxes[axis], m_gyro[size_t(axis)].mean(), "deg/s",
            "GYRO_BIAS");
    for (int axis = 0; axis < 3; ++axis)
        add(recipe.gyroNoise, QStringLiteral("gyroNoise") + kAxes[axis], m_gyro[size_t(axis)].deviation(),
            "deg/s", "GYRO_NOISE");
    for (int axis = 0; axis < 3; ++axis)
        add(recipe.accNoise, QStringLiteral("accNoise") + kAxes[axis], m_acc[size_t(axis)].deviation(), "g",
            "ACC_NOISE");
    add(recipe.frameLoss, "frameLoss", double(framesLost()), "frames", "FRAME_LOSS");
    add(recipe.temperature, "temperature", m_temperature.mean(), "°C", "TEMPERATURE");
    return out;
}
