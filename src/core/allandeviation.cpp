#include "allandeviation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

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
    // Phase in units of τ0 (τ0 cancels out of the deviation).
    std::vector<double> x(n + 1);
    x[0] = 0;
    for (size_t i = 0; i < n; ++i)
        x[i + 1] = x[i] + (double(y[i]) - mean);
    const double np = double(n + 1);
    for (const quint64 m : clusterSizes) {
        if (m < 1 || 2 * m > n - 1)
            continue;
        const size_t terms = n + 1 - 2 * m;
        const double* x0 = x.data();
        const double* x1 = x0 + m;
        const double* x2 = x0 + 2 * m;
        // Four running sums: independent chains the processor can overlap.
        double lanes[4] = {0, 0, 0, 0};
        size_t k = 0;
        for (; k + 4 <= terms; k += 4) {
            for (int l = 0; l < 4; ++l) {
                const double d = x2[k + l] - 2.0 * x1[k + l] + x0[k + l];
                lanes[l] += d * d;
            }
        }
        for (; k < terms; ++k) {
            const double d = x2[k] - 2.0 * x1[k] + x0[k];
            lanes[0] += d * d;
        }
        const double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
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
    result.N = std::sqrt(best.coef[0]);
    result.C = best.coef[1];
    result.K = std::sqrt(3.0 * best.coef[2]);
    return result;
}
