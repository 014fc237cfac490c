#pragma once

// Overlapping Allan deviation of a rate signal (an angular rate or an acceleration sampled at a
// fixed period τ0), on cluster times τ = m·τ0, with confidence intervals, and the noise figures
// fitted to it: random walk N (the −½ slope read at τ = 1 s), bias instability B (the flat
// minimum) and rate random walk K (the +½ slope). Deviations are in the signal's own unit; N is
// in unit/√s (= unit/√Hz), B in unit, K in unit·s^-½ / s.

#include <QtGlobal>
#include <vector>

struct AllanPoint {
    quint64 m = 0;    // cluster size in samples
    double tau = 0;   // m·τ0, seconds
    double adev = 0;  // overlapping Allan deviation
    double lower = 0; // 68.3 % confidence interval of adev
    double upper = 0;
    double edf = 0; // equivalent degrees of freedom behind the interval
};

struct NoiseFit {
    double N = 0;    // white noise: σ(τ) = N/√τ
    double B = 0;    // bias instability: σ_min / √(2 ln 2 / π)
    double tauB = 0; // where the minimum lies
    double K = 0;    // rate random walk: σ(τ) = K·√(τ/3)
    // The fitted curve σ²(τ) = N²/τ + C + K²·τ/3 at τ.
    double model(double tau) const;
    double C = 0; // the flat part of the fit

    // What the curve can tell. A recording too short for a term leaves it not determined, never
    // 0: K needs the curve's +½ slope to lead at two cluster times at least, N its −½ slope, and B
    // a minimum that both sides of the curve rise above beyond their confidence intervals.
    bool fitted = false; // false: too few points or no variation to fit at all
    bool nDetermined = false;
    bool bDetermined = false;
    bool kDetermined = false;
};

class AllanDeviation {
public:
    // √(2 ln 2 / π): the flat floor of the Allan deviation of bias instability, per unit of B.
    static constexpr double kFlatFloor = 0.6642824702679596;

    // Log-spaced cluster sizes 1 ≤ m ≤ (n − 1)/2, about perDecade per decade, each once.
    static std::vector<quint64> clusterSizes(size_t n, int perDecade = 10);

    // Overlapping estimator over the phase x_k = τ0·Σ_{i<k} y_i (k = 0..n):
    // σ²(mτ0) = Σ_k (x_{k+2m} − 2x_{k+m} + x_k)² / (2 m²τ0² (n + 1 − 2m)). Sizes too large for
    // n samples are left out. Needs no memory beyond y but a phase every 256 samples: the terms
    // follow one another by a recurrence, restarted from exact phases every 65536 terms.
    static std::vector<AllanPoint> compute(const float* y, size_t n, double tau0,
                                           const std::vector<quint64>& clusterSizes);
    static std::vector<AllanPoint> compute(const float* y, size_t n, double tau0) {
        return compute(y, n, tau0, clusterSizes(n));
    }

    // Weighted least squares of σ²(τ) = a/τ + C + c·τ (each term kept non-negative; weights from
    // each point's degrees of freedom, refined with the fitted curve), giving N = √a and
    // K = √(3c); B from the measured minimum.
    static NoiseFit fit(const std::vector<AllanPoint>& curve);
};
