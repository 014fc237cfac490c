#include "core/allandeviation.h"

#include <QtTest>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The textbook form: averages of adjacent clusters at every start sample, the cluster sums
// taken from running sums in extended precision.
double plainOverlappingAdev(const std::vector<float>& y, size_t m) {
    const size_t n = y.size();
    std::vector<long double> running(n + 1, 0);
    for (size_t i = 0; i < n; ++i)
        running[i + 1] = running[i] + y[i];
    long double sum = 0;
    size_t terms = 0;
    for (size_t k = 0; k + 2 * m <= n; ++k, ++terms) {
        const long double first = running[k + m] - running[k];
        const long double second = running[k + 2 * m] - running[k + m];
        const long double d = (second - first) / m;
        sum += d * d;
    }
    return double(std::sqrt(sum / (2 * terms)));
}

// White rate noise of density N plus a rate random walk of density K, sampled every tau0.
std::vector<float> whiteAndRandomWalk(size_t n, double tau0, double N, double K, double offset,
                                      unsigned seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> normal;
    std::vector<float> y(n);
    double walk = 0;
    for (size_t i = 0; i < n; ++i) {
        walk += K * std::sqrt(tau0) * normal(rng);
        y[i] = float(offset + walk + N / std::sqrt(tau0) * normal(rng));
    }
    return y;
}

} // namespace

class TstAllanDeviation : public QObject {
    Q_OBJECT
private slots:
    void clusterSizesAreLogSpacedAndFit();
    void equalsPlainEstimator_data();
    void equalsPlainEstimator();
    void confidenceIntervalHoldsTheEstimate();
    void recoversWhiteNoiseAndRandomWalk_data();
    void recoversWhiteNoiseAndRandomWalk();
    void flatMinimumGivesBiasInstability();
    void whatTheCurveCannotShowIsNotDetermined_data();
    void whatTheCurveCannotShowIsNotDetermined();
};

void TstAllanDeviation::clusterSizesAreLogSpacedAndFit() {
    const std::vector<quint64> sizes = AllanDeviation::clusterSizes(100001, 10);
    QCOMPARE(sizes.front(), quint64(1));
    QVERIFY(sizes.back() <= 50000 && sizes.back() > 50000 / 1.27); // up to (n − 1)/2
    for (size_t i = 1; i < sizes.size(); ++i) {
        QVERIFY(sizes[i] > sizes[i - 1]);
        // Never more than a tenth of a decade apart once past the small integers.
        if (sizes[i - 1] >= 100)
            QVERIFY(double(sizes[i]) / double(sizes[i - 1]) < 1.27);
    }
    QVERIFY(AllanDeviation::clusterSizes(2).empty());
}

void TstAllanDeviation::equalsPlainEstimator_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("K");
    QTest::newRow("white") << 3000 << 0.0 << 0.0;
    QTest::newRow("large bias, random walk") << 2001 << 250.0 << 0.05;
    QTest::newRow("short") << 7 << -1.5 << 0.0;
    // Long enough for many 65536-term stretches side by side and a phase between checkpoints.
    QTest::newRow("long, random walk") << 600001 << 0.9 << 0.01;
}

void TstAllanDeviation::equalsPlainEstimator() {
    QFETCH(int, n);
    QFETCH(double, offset);
    QFETCH(double, K);
    const std::vector<float> y = whiteAndRandomWalk(size_t(n), 0.0025, 0.01, K, offset, 7);
    const std::vector<quint64> sizes = AllanDeviation::clusterSizes(y.size(), 20);
    const std::vector<AllanPoint> curve = AllanDeviation::compute(y.data(), y.size(), 0.0025, sizes);
    QCOMPARE(curve.size(), sizes.size());
    for (const AllanPoint& p : curve) {
        const double reference = plainOverlappingAdev(y, p.m);
        QVERIFY2(std::abs(p.adev - reference) <= 1e-9 * reference,
                 qPrintable(
                     QString("m=%1: %2 vs %3").arg(p.m).arg(p.adev, 0, 'g', 17).arg(reference, 0, 'g', 17)));
        QCOMPARE(p.tau, double(p.m) * 0.0025);
    }
}

void TstAllanDeviation::confidenceIntervalHoldsTheEstimate() {
    const std::vector<float> y = whiteAndRandomWalk(20000, 0.01, 0.01, 0, 0, 3);
    const std::vector<AllanPoint> curve = AllanDeviation::compute(y.data(), y.size(), 0.01);
    double previousWidth = 0;
    for (const AllanPoint& p : curve) {
        QVERIFY(p.lower < p.adev && p.adev < p.upper);
        // Fewer independent clusters at longer times: the interval widens.
        const double width = std::log(p.upper / p.lower);
        QVERIFY(width >= previousWidth * 0.98);
        previousWidth = width;
        // The truth for white noise, N/√τ, lies within a few interval widths.
        const double truth = 0.01 / std::sqrt(p.tau);
        QVERIFY2(truth > p.lower / 2 && truth < p.upper * 2, qPrintable(QString::number(p.tau)));
    }
}

void TstAllanDeviation::recoversWhiteNoiseAndRandomWalk_data() {
    QTest::addColumn<double>("tau0");
    QTest::addColumn<double>("N");
    QTest::addColumn<double>("K");
    QTest::addColumn<unsigned>("seed");
    // The slopes cross near 2 s, so the random walk rules over four decades of τ: enough
    // independent clusters to pin K down in one realisation.
    QTest::newRow("gyro-like, 100 Hz") << 0.01 << 0.02 << 0.02 << 1u;
    QTest::newRow("accelerometer-like, 400 Hz") << 0.0025 << 1e-4 << 1e-4 << 2u;
    QTest::newRow("another seed") << 0.01 << 0.02 << 0.02 << 5u;
}

void TstAllanDeviation::recoversWhiteNoiseAndRandomWalk() {
    QFETCH(double, tau0);
    QFETCH(double, N);
    QFETCH(double, K);
    QFETCH(unsigned, seed);
    const std::vector<float> y = whiteAndRandomWalk(2000000, tau0, N, K, 0.3, seed);
    const NoiseFit fit = AllanDeviation::fit(AllanDeviation::compute(y.data(), y.size(), tau0));
    QVERIFY2(std::abs(fit.N / N - 1) < 0.05, qPrintable(QString("N %1 vs %2").arg(fit.N).arg(N)));
    QVERIFY2(std::abs(fit.K / K - 1) < 0.05, qPrintable(QString("K %1 vs %2").arg(fit.K).arg(K)));
    QVERIFY(fit.fitted && fit.nDetermined && fit.kDetermined);
    // The minimum lies between the two slopes, where they cross.
    QVERIFY(fit.tauB > 0.1 * std::sqrt(3.0) * N / K && fit.tauB < 10 * std::sqrt(3.0) * N / K);
}

void TstAllanDeviation::flatMinimumGivesBiasInstability() {
    // A curve that flattens at 0.0066 between its two slopes.
    std::vector<AllanPoint> curve;
    for (double tau = 0.01; tau < 10000; tau *= 1.25) {
        AllanPoint p;
        p.tau = tau;
        p.adev = std::sqrt(1e-4 / tau + 0.0066 * 0.0066 + 1e-8 * tau / 3);
        p.edf = 100;
        curve.push_back(p);
    }
    const NoiseFit fit = AllanDeviation::fit(curve);
    const auto minimum = std::min_element(
        curve.begin(), curve.end(), [](const AllanPoint& a, const AllanPoint& b) { return a.adev < b.adev; });
    QCOMPARE(fit.B, minimum->adev / AllanDeviation::kFlatFloor);
    QVERIFY(std::abs(fit.N / 0.01 - 1) < 1e-6);
    QVERIFY(std::abs(fit.K / 1e-4 - 1) < 1e-6);
    QVERIFY(std::abs(fit.model(3.0) / std::sqrt(1e-4 / 3 + 0.0066 * 0.0066 + 1e-8) - 1) < 1e-6);
}

void TstAllanDeviation::whatTheCurveCannotShowIsNotDetermined_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("N");
    QTest::addColumn<double>("K");
    QTest::addColumn<bool>("fitted");
    QTest::addColumn<bool>("nDetermined");
    QTest::addColumn<bool>("bDetermined");
    QTest::addColumn<bool>("kDetermined");
    // Five minutes at 100 Hz of white noise: the curve falls to its end, no floor, no +½ slope.
    QTest::newRow("five minutes of white noise") << 30000 << 0.01 << 0.0 << true << true << false << false;
    // A random walk that rules from the first cluster times on: no −½ slope, no minimum.
    QTest::newRow("random walk alone") << 30000 << 0.0 << 0.5 << true << false << false << true;
    QTest::newRow("no variation") << 30000 << 0.0 << 0.0 << false << false << false << false;
}

void TstAllanDeviation::whatTheCurveCannotShowIsNotDetermined() {
    QFETCH(int, n);
    QFETCH(double, N);
    QFETCH(double, K);
    const std::vector<float> y = whiteAndRandomWalk(size_t(n), 0.01, N, K, 0.25, 11);
    const NoiseFit fit = AllanDeviation::fit(AllanDeviation::compute(y.data(), y.size(), 0.01));
    QTEST(fit.fitted, "fitted");
    QTEST(fit.nDetermined, "nDetermined");
    QTEST(fit.bDetermined, "bDetermined");
    QTEST(fit.kDetermined, "kDetermined");
}

QTEST_APPLESS_MAIN(TstAllanDeviation)
#include "tst_allandeviation.moc"
