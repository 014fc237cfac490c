/*
 * Computes one-sided Welch power spectral densities with FFTW, and writes the spectra of every
 * axis of an IMU series as CSV text. compute allocates the FFTW buffers and a real-to-complex
 * plan, all held by unique_ptrs. It sums the squared magnitudes of half-overlapping, mean-removed,
 * Hann-windowed segments and then scales the sums once. csv calls compute once per axis and writes
 * one row per frequency bin. defaultSegment picks a segment length from the sample count alone.
 */
#include "welchpsd.h"

#include "imuseries.h"

#include <cmath>
#include <fftw3.h>
#include <memory>

namespace {

// These deleters let unique_ptr free the plan and both buffers on every return path, the early
// empty return included.
struct PlanDeleter {
    void operator()(fftw_plan_s* plan) const { fftw_destroy_plan(plan); }
};
struct BufferDeleter {
    void operator()(void* p) const { fftw_free(p); }
};

} // namespace

// For n = 1000, n/8 is 125, so the segment grows 16, 32, 64 and stops because 128 > 125. For n =
// 10 the first loop does nothing and the second halves 16 to 8.
size_t WelchPsd::defaultSegment(size_t n) {
    size_t segment = 16;
    while (segment * 2 <= n / 8 && segment < 65536)
        segment *= 2;
    while (segment > n && segment > 2)
        segment /= 2;
    return segment;
}

std::vector<double> WelchPsd::compute(const float* y, size_t n, double sampleRate, size_t segment) {
    std::vector<double> psd;
    if (segment < 2 || n < segment || !(sampleRate > 0))
        return psd;
    // A real input of length segment gives segment/2 + 1 distinct complex bins; segment 8 gives 5
    // bins, k = 0..4.
    const size_t bins = segment / 2 + 1;
    std::unique_ptr<double, BufferDeleter> in(static_cast<double*>(fftw_malloc(sizeof(double) * segment)));
    std::unique_ptr<fftw_complex, BufferDeleter> out(
        static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * bins)));
    std::unique_ptr<fftw_plan_s, PlanDeleter> plan(
        fftw_plan_dft_r2c_1d(int(segment), in.get(), out.get(), FFTW_ESTIMATE));

    std::vector<double> window(segment);
    double windowPower = 0;
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < segment; ++i) {
        // Dividing by segment rather than segment − 1 makes the window periodic; windowPower is
        // the sum of w² used by the final scale.
        window[i] = 0.5 - 0.5 * std::cos(2.0 * pi * double(i) / double(segment)); // periodic Hann
        windowPower += window[i] * window[i];
    }
    psd.assign(bins, 0.0);
    const size_t step = segment / 2;
    size_t segments = 0;
    // Segments start every step samples. For n = 1000 and segment 256 they start at 0, 128, … 640,
    // which gives 6 segments. Samples after the last full segment are not used.
    for (size_t start = 0; start + segment <= n; start += step, ++segments) {
        double mean = 0;
        for (size_t i = 0; i < segment; ++i)
            mean += y[start + i];
        mean /= double(segment);
        for (size_t i = 0; i < segment; ++i)
            in.get()[i] = (double(y[start + i]) - mean) * window[i];
        fftw_execute(plan.get());
        for (size_t k = 0; k < bins; ++k) {
            const double re = out.get()[k][0];
            const double im = out.get()[k][1];
            psd[k] += re * re + im * im;
        }
    }
    // Dividing by sampleRate, the window's power and the segment count turns the summed |X|² into
    // an averaged density in unit²/Hz.
    const double scale = 1.0 / (sampleRate * windowPower * double(segments));
    for (size_t k = 0; k < bins; ++k) {
        // One-sided: every bin but DC and Nyquist holds the power of its negative twin too.
        const bool twin = k != 0 && !(segment % 2 == 0 && k == bins - 1);
        psd[k] *= scale * (twin ? 2.0 : 1.0);
    }
    return psd;
}

QByteArray WelchPsd::csv(const ImuSeries& series, double sampleRate, size_t segment) {
    std::vector<std::vector<double>> columns;
    for (int axis = 0; axis < ImuSeries::AxisCount; ++axis) {
        const std::vector<float>& y = series.axis(axis);
        columns.push_back(compute(y.data(), y.size(), sampleRate, segment));
    }
    QByteArray text = "freq_hz";
    for (int axis = 0; axis < ImuSeries::AxisCount; ++axis)
        text += ',' + QByteArray(ImuSeries::axisName(axis));
    text += '\n';
    // The row count follows the first axis's bins. When compute returned nothing, only the header
    // line is written.
    for (size_t k = 0; k < columns[0].size(); ++k) {
        // Bin k lies at k·sampleRate/segment; with 100 Hz and segment 256, bin 1 is 0.390625 Hz.
        text += QByteArray::number(double(k) * sampleRate / double(segment), 'g', 10);
        for (const auto& column : columns)
            text += ',' + QByteArray::number(column[k], 'g', 10);
        text += '\n';
    }
    return text;
}
