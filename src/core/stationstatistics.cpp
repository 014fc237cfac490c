/*
 * Tallies station runs and the spread of each measurement. addRun sorts a verdict string:
 * "stopped" counts only as a run, "PASS" and "FAIL" as results, and anything else as interrupted,
 * with failure and interruption reasons counted. addMeasurement keeps running min, max, mean and
 * sum of squared deviations per name, and spreads turns them into sample deviation and Cpk.
 */
#include "stationstatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

void StationStatistics::addRun(const QString& verdict, const QString& reason, bool firstOfUnit) {
    // Every call counts, stopped ones included, so m_runs can exceed passed plus failed plus
    // interrupted.
    ++m_runs;
    // A unit the operator stopped was not tested: neither a failure nor a first attempt.
    if (verdict == QLatin1String("stopped")) {
        ++m_stopped;
        return;
    }
    const bool pass = verdict == QLatin1String("PASS");
    if (pass) {
        ++m_passed;
    } else if (verdict == QLatin1String("FAIL")) {
        ++m_failed;
        // Failures without a reason are pooled under UNKNOWN.
        ++m_reasons[reason.isEmpty() ? QStringLiteral("UNKNOWN") : reason];
    } else {
        ++m_interrupted;
        ++m_reasons[QStringLiteral("interrupted")];
    }
    // An interrupted first run counts as a first attempt that did not pass.
    if (firstOfUnit) {
        ++m_firstRuns;
        if (pass)
            ++m_firstPassed;
    }
}

void StationStatistics::addMeasurement(const QString& name, const QString& unit, double value,
                                       const StationLimit& limit) {
    // A value that is not a number has no place in a spread; its run failed on it already.
    if (!std::isfinite(value))
        return;
    // Unit and limit are replaced by the latest call, so spreads judges against the last limit
    // given.
    Sums& s = m_sums[name];
    s.unit = unit;
    s.limit = limit;
    if (s.n == 0) {
        s.min = s.max = value;
    } else {
        s.min = std::min(s.min, value);
        s.max = std::max(s.max, value);
    }
    ++s.n;
    // With the values 1 then 3: after 1 the mean is 1 and m2 is 0; after 3 delta is 2, the mean
    // becomes 2 and m2 grows by 2×1 to 2, giving a deviation of √(2/1) ≈ 1.414.
    const double delta = value - s.mean;
    s.mean += delta / double(s.n);
    s.m2 += delta * (value - s.mean);
}

std::optional<double> StationStatistics::firstPassYield() const {
    // No first runs gives no yield rather than zero.
    if (m_firstRuns == 0)
        return std::nullopt;
    return double(m_firstPassed) / double(m_firstRuns);
}

QVector<StationStatistics::Spread> StationStatistics::spreads() const {
    QVector<Spread> out;
    for (auto it = m_sums.cbegin(); it != m_sums.cend(); ++it) {
        const Sums& s = it.value();
        Spread spread;
        spread.name = it.key();
        spread.unit = s.unit;
        spread.count = s.n;
        spread.min = s.min;
        spread.mean = s.mean;
        spread.max = s.max;
        // Sample deviation (n−1); a single value gives 0, which leaves cpk unset.
        spread.deviation = s.n > 1 ? std::sqrt(s.m2 / double(s.n - 1)) : 0.0;
        spread.limit = s.limit;
        // With mean 1.0, deviation 0.1, high 1.3 and low 0.8: (1.3−1)/0.3 = 1.0 and (1−0.8)/0.3 ≈
        // 0.667, so cpk is 0.667.
        if (spread.deviation > 0 && s.limit.isSet()) {
            // The nearer limit counts; a one-sided band has only that side.
            double cpk = std::numeric_limits<double>::infinity();
            if (s.limit.high)
                cpk = std::min(cpk, (*s.limit.high - s.mean) / (3 * spread.deviation));
            if (s.limit.low)
                cpk = std::min(cpk, (s.mean - *s.limit.low) / (3 * spread.deviation));
            spread.cpk = cpk;
        }
        out.append(spread);
    }
    return out;
}
