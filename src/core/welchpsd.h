#pragma once

// Power spectral density by Welch's method: Hann-windowed segments overlapping by half, each
// without its mean, one-sided, in unit²/Hz. The transforms are FFTW's.

#include <QByteArray>
#include <vector>

class ImuSeries;

class WelchPsd {
public:
    // The largest power of two not above n/8 (at least 16, at most 65536, never above n): a few
    // segments to average even in a short recording.
    static size_t defaultSegment(size_t n);
    // segment/2 + 1 values, bin k at k·sampleRate/segment. Empty when n < segment or segment < 2.
    static std::vector<double> compute(const float* y, size_t n, double sampleRate, size_t segment);
    // "freq_hz,gyro_x,...,acc_z", one row per bin, densities in the record's units² per Hz.
    static QByteArray csv(const ImuSeries& series, double sampleRate, size_t segment);
};
