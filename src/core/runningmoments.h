#pragma once

// Running mean and variance of a stream of values (Welford), stable for long runs.

#include <QtGlobal>

class RunningMoments {
public:
    void add(double x);
    // Another run's values taken in, as if they had been added here.
    void merge(const RunningMoments& other);

    qint64 count() const { return m_n; }
    double mean() const { return m_mean; }
    // The sample standard deviation; 0 below two values.
    double deviation() const;
    // Half the width of the mean's 95 % interval: 1.96 deviations of the mean.
    double interval95() const;

private:
    qint64 m_n = 0;
    double m_mean = 0;
    double m_m2 = 0;
};
