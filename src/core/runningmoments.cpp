#include "runningmoments.h"

#include <cmath>

namespace {
// The normal distribution's two-sided 95 % quantile; the runs are long enough (hundreds of
// samples) that Student's t differs from it by less than the rounding shown.
constexpr double kZ95 = 1.959964;
} // namespace

void RunningMoments::add(double x) {
    ++m_n;
    const double delta = x - m_mean;
    m_mean += delta / double(m_n);
    m_m2 += delta * (x - m_mean);
}

void RunningMoments::merge(const RunningMoments& other) {
    if (other.m_n == 0)
        return;
    const qint64 n = m_n + other.m_n;
    const double delta = other.m_mean - m_mean;
    m_m2 += other.m_m2 + delta * delta * double(m_n) * double(other.m_n) / double(n);
    m_mean += delta * double(other.m_n) / double(n);
    m_n = n;
}

double RunningMoments::deviation() const {
    return m_n > 1 ? std::sqrt(m_m2 / double(m_n - 1)) : 0.0;
}

double RunningMoments::interval95() const {
    return m_n > 0 ? kZ95 * deviation() / std::sqrt(double(m_n)) : 0.0;
}
