#include "noisereport.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

QByteArray number(double value) {
    return QByteArray::number(value, 'g', 10);
}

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
    if (tau0 <= 0)
        tau0 = series.samplePeriod();
    if (!(tau0 > 0) || series.size() < 3)
        return report;
    report.m_samples = series.size();
    report.m_tau0 = tau0;
    const std::vector<quint64> sizes = AllanDeviation::clusterSizes(series.size());
    // Each worker takes the next axis; the phase array of an axis is the memory that counts.
    std::atomic<int> next{0};
    auto work = [&] {
        for (int axis = next++; axis < ImuSeries::AxisCount; axis = next++) {
            const std::vector<float>& y = series.axis(axis);
            report.m_curves[size_t(axis)] = AllanDeviation::compute(y.data(), y.size(), tau0, sizes);
            report.m_fits[size_t(axis)] = AllanDeviation::fit(report.m_curves[size_t(axis)]);
        }
    };
    const unsigned workers =
        std::max(1u, std::min(unsigned(ImuSeries::AxisCount), std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers; ++i)
        threads.emplace_back(work);
    work();
    for (auto& t : threads)
        t.join();
    return report;
}

QByteArray NoiseReport::allanCsv() const {
    QByteArray csv = "tau_s";
    for (int axis = 0; axis < ImuSeries::AxisCount; ++axis)
        csv += ',' + QByteArray(ImuSeries::axisName(axis));
    csv += '\n';
    const size_t rows = m_curves[0].size();
    for (size_t row = 0; row < rows; ++row) {
        csv += number(m_curves[0][row].tau);
        for (int axis = 0; axis < ImuSeries::AxisCount; ++axis)
            csv += ',' + number(m_curves[size_t(axis)][row].adev);
        csv += '\n';
    }
    return csv;
}

QByteArray NoiseReport::kalibrYaml() const {
    auto largest = [this](int first, double NoiseFit::*figure) {
        double value = 0;
        for (int axis = first; axis < first + 3; ++axis)
            value = std::max(value, m_fits[size_t(axis)].*figure);
        return value;
    };
    QByteArray yaml;
    yaml += "# Noise figures from an Allan deviation analysis of " +
            QByteArray::number(qulonglong(m_samples)) + " samples; each the largest of the three axes.\n";
    yaml += "rostopic: /imu0\n";
    yaml += "update_rate: " + number(m_tau0 > 0 ? 1.0 / m_tau0 : 0) + " # Hz\n\n";
    yaml +=
        "accelerometer_noise_density: " + number(largest(ImuSeries::AccX, &NoiseFit::N) * kStandardGravity) +
        " # m/s^2/sqrt(Hz)\n";
    yaml +=
        "accelerometer_random_walk: " + number(largest(ImuSeries::AccX, &NoiseFit::K) * kStandardGravity) +
        " # m/s^3/sqrt(Hz)\n";
    yaml += "gyroscope_noise_density: " + number(largest(ImuSeries::GyroX, &NoiseFit::N) * kDegToRad) +
            " # rad/s/sqrt(Hz)\n";
    yaml += "gyroscope_random_walk: " + number(largest(ImuSeries::GyroX, &NoiseFit::K) * kDegToRad) +
            " # rad/s^2/sqrt(Hz)\n";
    return yaml;
}

QStringList NoiseReport::summaryLines() const {
    QStringList lines;
    for (int axis = 0; axis < ImuSeries::AxisCount; ++axis) {
        const NoiseFit& f = m_fits[size_t(axis)];
        const QString name = QString::fromLatin1(ImuSeries::axisName(axis));
        if (ImuSeries::isGyro(axis))
            lines << QStringLiteral("%1: N=%2 °/s/√Hz (%3 °/√h)  B=%4 °/s (%5 °/h, τ=%6 s)  K=%7 °/s/√s")
                         .arg(name)
                         .arg(f.N, 0, 'g', 4)
                         .arg(f.N * 60, 0, 'g', 4)
                         .arg(f.B, 0, 'g', 4)
                         .arg(f.B * 3600, 0, 'g', 4)
                         .arg(f.tauB, 0, 'g', 4)
                         .arg(f.K, 0, 'g', 4);
        else
            lines << QStringLiteral("%1: N=%2 g/√Hz (%3 m/s/√h)  B=%4 g (%5 mg, τ=%6 s)  K=%7 g/√s")
                         .arg(name)
                         .arg(f.N, 0, 'g', 4)
                         .arg(f.N * kStandardGravity * 60, 0, 'g', 4)
                         .arg(f.B, 0, 'g', 4)
                         .arg(f.B * 1000, 0, 'g', 4)
                         .arg(f.tauB, 0, 'g', 4)
                         .arg(f.K, 0, 'g', 4);
    }
    return lines;
}

bool NoiseReport::writeFiles(const QString& dir, QString* error) const {
    return writeFile(dir + QStringLiteral("/allan.csv"), allanCsv(), error) &&
           writeFile(dir + QStringLiteral("/imu.yaml"), kalibrYaml(), error);
}
