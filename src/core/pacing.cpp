/*
 * Scales protocol pauses and time-outs by a factor in (0, 1); any other factor, including NaN,
 * means full length.
 */
#include "pacing.h"

#include <QString>
#include <cmath>

Pacing::Pacing(double factor) : m_factor(factor > 0 && factor < 1.0 ? factor : 1.0) {}

Pacing Pacing::fromEnvironment() {
    bool ok = false;
    const double factor = qEnvironmentVariable(kVariable).toDouble(&ok);
    return Pacing(ok ? factor : 1.0);
}

int Pacing::pause(int ms) const {
    if (ms <= 0 || isFullLength())
        return ms;
    // At factor 0.01, a 20 ms pause rounds to 0 and is raised to 1.
    return qMax(1, int(std::lround(ms * m_factor)));
}

qint64 Pacing::timeout(qint64 ms) const {
    if (ms <= 0 || isFullLength())
        return ms;
    // At 0.1, 2000 ms becomes 200 and is raised to 300; a 100 ms time-out stays 100.
    return qMax(qMin<qint64>(ms, kShortestTimeoutMs), qint64(std::llround(double(ms) * m_factor)));
}
