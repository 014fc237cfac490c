#include "allandeviation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr size_t kPhaseStride = 256;
constexpr size_t kChunk = 65536;

// Quantile of χ² with ν degrees of freedom at the standard normal quantile z (Wilson–Hilferty).
double chiSquareQuantile(double nu, double z) {
    const double h = 2.0 / (9.0 * nu);
    const double base = std::max(1.0 - h + z * std::sqrt(h), 1e-3);
    return nu * base * base * base;
}

// Degrees of freedom of the overlapping estimator for white rate noise, from the number of
// phase points np and the cluster size m.
double overlappingEdf(double np, double m) {
    const double edf =
        (3.0 * (np - 1.0) / (2.0 * m) - 2.0 * (np - 2.0) / np) * (4.0 * m * m) / (4.0 * m * m + 5.0);
    return std::max(edf, 1.0);
}

struct Fit3 {
    std::array<double, 3> coef{}; // a, C, c
    double residual = std::numeric_limits<double>::infinity();
};

// Weighted least squares over the basis functions chosen by mask (1/τ, 1, τ), solved through
// column-scaled normal equations; infinite residual when a coefficient comes out negative.
Fit3 solveSubset(const std::vector<AllanPoint>& curve, const std::vector<double>& weight, int mask) {
    int cols[3];
    int k = 0;
    for (int j = 0; j < 3; ++j)
        if (mask & (1 << j))
            cols[k++] = j;
    auto basis = [](int j, double tau) { return j == 0 ? 1.0 / tau : j == 1 ? 1.0 : tau; };
    double scale[3] = {0, 0, 0};
    for (size_t i = 0; i < curve.size(); ++i)
        for (int c = 0; c < k; ++c)
            scale[c] = std::max(scale[c], std::abs(basis(cols[c], curve[i].tau)));
    double a[3][4] = {};
    for (size_t i = 0; i < curve.size(); ++i) {
        const double target = curve[i].adev * curve[i].adev;
        double f[3];
        for (int c = 0; c < k; ++c)
            f[c] = basis(cols[c], curve[i].tau) / scale[c];
        for (int r = 0; r < k; ++r) {
            for (int c = 0; c < k; ++c)
                a[r][c] += weight[i] * f[r] * f[c];
            a[r][3] += weight[i] * f[r] * target;
        }
    }
    // Gauss–Jordan with partial pivoting.
    for (int p = 0; p < k; ++p) {
        int best = p;
        for (int r = p + 1; r < k; ++r)
            if (std::abs(a[r][p]) > std::abs(a[best][p]))
                best = r;
        if (a[best][p] == 0)
            return {};
        for (int c = 0; c < 4; ++c)
            std::swap(a[p][c], a[best][c]);
        for (int r = 0; r < k; ++r) {
            if (r == p)
                continue;
            const double factor = a[r][p] / a[p][p];
            for (int c = p; c < 4; ++c)
                a[r][c] -= factor * a[p][c];
        }
    }
    Fit3 fit;
    for (int c = 0; c < k; ++c) {
        const double value = a[c][3] / a[c][c] / scale[c];
        if (!(value >= 0))
            return {};
        fit.coef[size_t(cols[c])] = value;
    }
    fit.residual = 0;
    for (size_t i = 0; i < curve.size(); ++i) {
        const double tau = curve[i].tau;
        const double model = fit.coef[0] / tau + fit.coef[1] + fit.coef[2] * tau;
        const double d = curve[i].adev * curve[i].adev - model;
        fit.residual += weight[i] * d * d;
    }
    return fit;
}

} // namespace

double NoiseFit::model(double tau) const {
    return std::sqrt(N * N / tau + C + K * K * tau / 3.0);
}

std::vector<quint64> AllanDeviation::clusterSizes(size_t n, int perDecade) {
    std::vector<quint64> sizes;
    if (n < 3 || perDecade < 1)
        return sizes;
    const quint64 largest = (n - 1) / 2;
    for (int i = 0;; ++i) {
        const quint64 m = quint64(std::llround(std::pow(10.0, double(i) / perDecade)));
        if (m > largest)
            break;
        if (sizes.empty() || m != sizes.back())
            sizes.push_back(m);
    }
    return sizes;
}

std::vector<AllanPoint> AllanDeviation::compute(const float* y, size_t n, double tau0,
                                                const std::vector<quint64>& clusterSizes) {
    std::vector<AllanPoint> curve;
    if (n < 3 || !(tau0 > 0))
        return curve;
    double mean = 0;
    for (size_t i = 0; i < n; ++i)
        mean += y[i];
    mean /= double(n);
    // The phase x_k (in units of τ0, which cancels out of the deviation) every kPhaseStride
    // samples; any x_k is one of them plus fewer than kPhaseStride samples. A day at 1 kHz needs
    // 3 MB of them where every x_k would take 700 MB.
    std::vector<double> checkpoints(n / kPhaseStride + 1);
    double x = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (i % kPhaseStride == 0)
            checkpoints[i / kPhaseStride] = x;
        if (i < n)
            x += double(y[i]) - mean;
    }
    auto phase = [&](size_t k) {
        double v = checkpoints[k / kPhaseStride];
        for (size_t i = k - k % kPhaseStride; i < k; ++i)
            v += double(y[i]) - mean;
        return v;
    };

    const double np = double(n + 1);
    for (const quint64 m : clusterSizes) {
        if (m < 1 || 2 * m > n - 1)
            continue;
        const size_t terms = n + 1 - 2 * m;
        // d_k = x_{k+2m} − 2x_{k+m} + x_k, and d_{k+1} = d_k + y_{k+2m} − 2y_{k+m} + y_k (the mean
        // cancels). Chunks start from exact phases, so rounding never builds up beyond one chunk;
        // four chunks run side by side as independent chains the processor can overlap.
        const float* y0 = y;
        const float* y1 = y + m;
        const float* y2 = y + 2 * m;
        auto step = [&](size_t k) { return (double(y2[k]) - 2.0 * double(y1[k])) + double(y0[k]); };
        auto start = [&](size_t k) { return phase(k + 2 * m) - 2.0 * phase(k + m) + phase(k); };
        double sum = 0;
        size_t k0 = 0;
        for (; k0 + 4 * kChunk <= terms; k0 += 4 * kChunk) {
            double d[4], lanes[4] = {0, 0, 0, 0};
            for (int c = 0; c < 4; ++c)
                d[c] = start(k0 + size_t(c) * kChunk);
            for (size_t j = 0; j + 1 < kChunk; ++j) {
                for (int c = 0; c < 4; ++c) {
                    lanes[c] += d[c] * d[c];
                    d[c] += step(k0 + size_t(c) * kChunk + j);
                }
            }
            for (int c = 0; c < 4; ++c)
                sum += lanes[c] + d[c] * d[c];
        }
        for (; k0 < terms; k0 += kChunk) {
            const size_t length = std::min(kChunk, terms - k0);
            double d = start(k0);
            for (size_t j = 0; j + 1 < length; ++j) {
                sum += d * d;
                d += step(k0 + j);
            }
            sum += d * d;
        }
        AllanPoint p;
        p.m = m;
        p.tau = double(m) * tau0;
        p.adev = std::sqrt(sum / (2.0 * double(m) * double(m) * double(terms)));
        p.edf = overlappingEdf(np, double(m));
        p.lower = p.adev * std::sqrt(p.edf / chiSquareQuantile(p.edf, 1.0));
        p.upper = p.adev * std::sqrt(p.edf / chiSquareQuantile(p.edf, -1.0));
        curve.push_back(p);
    }
    return curve;
}

NoiseFit AllanDeviation::fit(const std::vector<AllanPoint>& curve) {
    NoiseFit result;
    if (curve.empty())
        return result;
    const auto minimum = std::min_element(
        curve.begin(), curve.end(), [](const AllanPoint& a, const AllanPoint& b) { return a.adev < b.adev; });
    result.B = minimum->adev / kFlatFloor;
    result.tauB = minimum->tau;
    auto risesAbove = [&](const AllanPoint& p) { return p.lower > minimum->upper; };
    result.bDetermined =
        std::any_of(curve.begin(), minimum, risesAbove) && std::any_of(minimum + 1, curve.end(), risesAbove);

    // var(σ̂²) ≈ 2σ⁴/edf: first from the measured points, then from the fitted curve.
    std::vector<double> weight(curve.size());
    for (size_t i = 0; i < curve.size(); ++i) {
        const double v = curve[i].adev * curve[i].adev;
        weight[i] = v > 0 ? curve[i].edf / (2.0 * v * v) : 0;
    }
    Fit3 best;
    for (int pass = 0; pass < 3; ++pass) {
        best = Fit3();
        for (int mask = 1; mask < 8; ++mask) {
            const Fit3 f = solveSubset(curve, weight, mask);
            if (f.residual < best.residual)
                best = f;
        }
        if (!std::isfinite(best.residual))
            return result;
        for (size_t i = 0; i < curve.size(); ++i) {
            const double tau = curve[i].tau;
            const double v = best.coef[0] / tau + best.coef[1] + best.coef[2] * tau;
            weight[i] = v > 0 ? curve[i].edf / (2.0 * v * v) : 0;
        }
    }
    result.fitted = true;
    result.N = std::sqrt(best.coef[0]);
    result.C = best.coef[1];
    result.K = std::sqrt(3.0 * best.coef[2]);
    // A term is seen where it is the largest of the three.
    int nLeads = 0, kLeads = 0;
    for (const AllanPoint& p : curve) {
        const double white = best.coef[0] / p.tau, flat = best.coef[1], walk = best.coef[2] * p.tau;
        nLeads += white > 0 && white >= flat && white >= walk ? 1 : 0;
        kLeads += walk > 0 && walk >= flat && walk >= white ? 1 : 0;
    }
    result.nDetermined = nLeads >= 2;
    result.kDetermined = kLeads >= 2;
    return result;
}
