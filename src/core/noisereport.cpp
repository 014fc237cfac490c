/*
 * Computes an Allan deviation curve and an N, B, K fit for each axis of an IMU series, then
 * renders them as a CSV table, a Kalibr-style YAML file, translated summary lines and warnings.
 * analyse fills a report once, handing axes out to threads through a shared atomic counter. The
 * other methods only read the stored curves, fits, non-finite counts, duration and at-rest flag.
 * writeFiles produces allan.csv and then imu.yaml, stopping at the first file it cannot write.
 */
#include "noisereport.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Converts the gyro figures, which are in degrees, to the radians the YAML file states.
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

QByteArray number(double value) {
    return QByteArray::number(value, 'g', 10);
}

// Ties a term's label to member pointers for its figure and its determined flag, so the CSV and
// YAML loops handle N, B and K alike; kalibrYaml relies on the order, taking N at index 0 and K at
// index 2.
struct Term {
    const char* name;
    double NoiseFit::*figure;
    bool NoiseFit::*determined;
};
const Term kTerms[] = {{"N", &NoiseFit::N, &NoiseFit::nDetermined},
                       {"B", &NoiseFit::B, &NoiseFit::bDetermined},
                       {"K", &NoiseFit::K, &NoiseFit::kDetermined}};

// QSaveFile replaces the target only on commit, so a failed write leaves any earlier file in
// place; on failure, error receives the path and the device's reason.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QCoreApplication::translate("NoiseReport", "无法写入文件：%1（%2）")
                     .arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

NoiseReport NoiseReport::analyse(const ImuSeries& series, double tau0) {
    NoiseReport report;
    // A tau0 that is zero or negative falls back to the series' own sample period.
    if (tau0 <= 0)
        tau0 = series.samplePeriod();
    // The negated comparison also rejects a NaN period; either case, or fewer than three samples,
    // returns the empty report with samples() at 0.
    if (!(tau0 > 0) || series.size() < 3)
        return report;
    report.m_samples = series.size();
    report.m_tau0 = tau0;
    report.m_seconds = series.durationSeconds();
    report.m_atRest = series.atRest();
    // Each worker takes the next axis; one axis's samples are the memory that counts.
    std::atomic<int> next{0};
    auto work = [&] {
        // next++ is atomic, so each axis index goes to exactly one worker, and a worker stops once
        // the counter passes the last axis.
        for (int axis = next++; axis < ImuSeries::AxisCount; axis = next++) {
            const std::vector<float> y = series.finiteAxis(axis);
            report.m_nonFinite[size_t(axis)] = series.nonFiniteCount(axis);
            report.m_curves[size_t(axis)] =
                AllanDeviation::compute(y.data(), y.size(), tau0, AllanDeviation::clusterSizes(y.size()));
            NoiseFit& fit = report.m_fits[size_t(axis)];
            fit = AllanDeviation::fit(report.m_curves[size_t(axis)]);
            // Bias instability is a property of a module at rest; a moving one's curve dips
            // wherever its motion repeats.
            fit.bDetermined = fit.bDetermined && report.m_atRest;
        }
    };
    // hardware_concurrency may report 0, hence the floor of 1; the calling thread is itself a
    // worker, so with 2 cores one thread is spawned and the caller runs the other share.
    const unsigned workers =
        std::max(1u, std::min(unsigned(ImuSeries::AxisCount), std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers; ++i)
        threads.emplace_back(work);
    work();
    // The lambda captures report and next by reference, so every thread must be joined before the
    // report is returned.
    for (auto& t : threads)
        t.join();
    return report;
}

QByteArray NoiseReport::allanCsv() const {
    QByteArray csv = "tau_s";
    for (int axis = 0; axis < ImuSeries::AxisCount; ++axis)
        csv += ',' + QByteArray(ImuSeries::axisName(axis));
    csv += '\n';
    // Axes with fewer finite samples have fewer cluster times, the same ones as far as they go;
    // their cells past their end stay empty.
    const auto longest = std::max_element(m_curves.begin(), m_curves.end(),
                                          [](const auto& a, const auto& b) { return a.size() < b.size(); });
    for (size_t row = 0; row < longest->size(); ++row) {
        csv += number((*longest)[row].tau);
        for (const std::vector<AllanPoint>& curve : m_curves)
            csv += ',' + (row < curve.size() ? number(curve[row].adev) : QByteArray());
        csv += '\n';
    }
    // A cell holds the figure only when the axis was fitted and the term determined; otherwise it
    // holds the literal "not determined".
    for (const Term& term : kTerms) {
        csv += QByteArray("# ") + term.name;
        for (int axis = 0; axis < ImuSeries::AxisCount; ++axis) {
            const NoiseFit& f = m_fits[size_t(axis)];
            csv += ',' +
                   (f.fitted && f.*term.determined ? number(f.*term.figure) : QByteArray("not determined"));
        }
        csv += '\n';
    }
    return csv;
}

QByteArray NoiseReport::kalibrYaml() const {
    // The largest of the three axes, or null when one of them leaves the term not determined.
    auto entry = [this](const char* key, int first, const Term& term, double scale, const char* unit) {
        double value = 0;
        QByteArrayList unknown;
        for (int axis = first; axis < first + 3; ++axis) {
            const NoiseFit& f = m_fits[size_t(axis)];
            if (f.fitted && f.*term.determined)
                value = std::max(value, f.*term.figure);
            else
                unknown << ImuSeries::axisName(axis);
        }
        if (unknown.isEmpty())
            return QByteArray(key) + ": " + number(value * scale) + " # " + unit + '\n';
        return QByteArray(key) + ": null # " + unit + "; not determined for " + unknown.join(", ") +
               ": the recording is too short, not at rest or not fitted\n";
    };
    // Totals the skipped samples over all axes for the single header note.
    quint64 skipped = 0;
    for (const quint64 count : m_nonFinite)
        skipped += count;
    QByteArray yaml;
    yaml += "# Noise figures from an Allan deviation analysis of " +
            QByteArray::number(qulonglong(m_samples)) + " samples; each the largest of the three axes.\n";
    if (skipped > 0)
        yaml += "# " + QByteArray::number(qulonglong(skipped)) + " non-finite axis samples were skipped.\n";
    yaml += "rostopic: /imu0\n";
    // For example, a tau0 of 0.005 s gives 200 Hz; an empty report writes 0.
    yaml += "update_rate: " + number(m_tau0 > 0 ? 1.0 / m_tau0 : 0) + " # Hz\n\n";
    yaml +=
        entry("accelerometer_noise_density", ImuSeries::AccX, kTerms[0], kStandardGravity, "m/s^2/sqrt(Hz)");
    yaml +=
        entry("accelerometer_random_walk", ImuSeries::AccX, kTerms[2], kStandardGravity, "m/s^3/sqrt(Hz)");
    yaml += entry("gyroscope_noise_density", ImuSeries::GyroX, kTerms[0], kDegToRad, "rad/s/sqrt(Hz)");
    yaml += entry("gyroscope_random_walk", ImuSeries::GyroX, kTerms[2], kDegToRad, "rad/s^2/sqrt(Hz)");
    return yaml;
}

QStringList NoiseReport::summaryLines() const {
    // Replaces a figure's text with the translated "not determined" placeholder when its flag is
    // clear.
    auto figure = [](const NoiseFit& f, bool NoiseFit::*determined, const QString& text) {
        return f.*determined ? text : QCoreApplication::translate("NoiseReport", "未确定");
    };
    QStringList lines;
    for (int axis = 0; axis < ImuSeries::AxisCount; ++axis) {
        const NoiseFit& f = m_fits[size_t(axis)];
        const QString name = QString::fromLatin1(ImuSeries::axisName(axis));
        // An unfitted axis gets one line with no figures at all.
        if (!f.fitted) {
            lines << QCoreApplication::translate("NoiseReport", "%1: 无法拟合").arg(name);
            continue;
        }
        const bool gyro = ImuSeries::isGyro(axis);
        // The second value converts units: gyro N × 60 gives °/√h, and accel N × g × 60 gives
        // m/s/√h.
        const QString n =
            gyro ? QStringLiteral("%1 °/s/√Hz (%2 °/√h)").arg(f.N, 0, 'g', 4).arg(f.N * 60, 0, 'g', 4)
                 : QStringLiteral("%1 g/√Hz (%2 m/s/√h)")
                       .arg(f.N, 0, 'g', 4)
                       .arg(f.N * kStandardGravity * 60, 0, 'g', 4);
        // B is also shown in °/h (× 3600) or in mg (× 1000), together with the cluster time where
        // it was found.
        const QString b = gyro ? QStringLiteral("%1 °/s (%2 °/h, τ=%3 s)")
                                     .arg(f.B, 0, 'g', 4)
                                     .arg(f.B * 3600, 0, 'g', 4)
                                     .arg(f.tauB, 0, 'g', 4)
                               : QStringLiteral("%1 g (%2 mg, τ=%3 s)")
                                     .arg(f.B, 0, 'g', 4)
                                     .arg(f.B * 1000, 0, 'g', 4)
                                     .arg(f.tauB, 0, 'g', 4);
        const QString k = QStringLiteral("%1 %2").arg(f.K, 0, 'g', 4).arg(gyro ? "°/s/√s" : "g/√s");
        lines << QStringLiteral("%1: N=%2  B=%3  K=%4")
                     .arg(name, figure(f, &NoiseFit::nDetermined, n), figure(f, &NoiseFit::bDetermined, b),
                          figure(f, &NoiseFit::kDetermined, k));
    }
    return lines;
}

bool NoiseReport::allFitted() const {
    return std::all_of(m_fits.begin(), m_fits.end(), [](const NoiseFit& f) { return f.fitted; });
}

QStringList NoiseReport::warnings() const {
    QStringList lines;
    QStringList unfitted, undetermined;
    for (int axis = 0; axis < ImuSeries::AxisCount; ++axis) {
        const NoiseFit& f = m_fits[size_t(axis)];
        const QString name = QString::fromLatin1(ImuSeries::axisName(axis));
        if (m_nonFinite[size_t(axis)] > 0)
            lines << QCoreApplication::translate("NoiseReport", "%1：跳过了 %2 个非有限样本（NaN 或无穷大）")
                         .arg(name)
                         .arg(m_nonFinite[size_t(axis)]);
        if (!f.fitted)
            unfitted << name;
        else if (!f.nDetermined || (m_atRest && !f.bDetermined) || !f.kDetermined)
            undetermined << name;
    }
    if (!m_atRest)
        lines << QCoreApplication::translate(
            "NoiseReport", "模块在记录中不是静止的（陀螺或加速度计的标准差过大）：噪声数字不可信，B 未确定");
    if (!undetermined.isEmpty())
        lines << QCoreApplication::translate(
                     "NoiseReport", "记录（%1 s）太短，不能确定 %2 的全部噪声项，未确定的项标为“未确定”")
                     .arg(m_seconds, 0, 'f', 1)
                     .arg(undetermined.join(QStringLiteral(", ")));
    if (!unfitted.isEmpty())
        lines << QCoreApplication::translate("NoiseReport", "无法拟合 %1：样本太少或没有变化")
                     .arg(unfitted.join(QStringLiteral(", ")));
    return lines;
}

bool NoiseReport::writeFiles(const QString& dir, QString* error) const {
    // The && short-circuits, so imu.yaml is not attempted once allan.csv fails, and error keeps
    // that first reason.
    return writeFile(dir + QStringLiteral("/allan.csv"), allanCsv(), error) &&
           writeFile(dir + QStringLiteral("/imu.yaml"), kalibrYaml(), error);
}
