#pragma once

// The noise figures of a recording's six axes: Allan deviation curves, the fitted N, B and K,
// and the files they are exported as (allan.csv, Kalibr's imu.yaml). Shared by the analysis
// page and dazirarav-cli.

#include "allandeviation.h"
#include "imuseries.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

class NoiseReport {
public:
    static constexpr double kStandardGravity = 9.80665; // m/s² per g

    // Analyses every axis (in parallel, one worker per core). tau0 in seconds; 0 takes the
    // series' own sample period. An empty report (samples() == 0) when there is no time base.
    static NoiseReport analyse(const ImuSeries& series, double tau0 = 0);

    size_t samples() const { return m_samples; }
    double tau0() const { return m_tau0; }
    // Samples of the axis left out for being NaN or infinite.
    quint64 nonFinite(int axis) const { return m_nonFinite[size_t(axis)]; }
    // Every axis could be fitted; the analysis failed for an axis when not.
    bool allFitted() const;
    // What the figures cannot be trusted for: skipped samples, terms the recording is too short
    // to determine, a module that was not at rest, axes that could not be fitted.
    QStringList warnings() const;
    const std::vector<AllanPoint>& curve(int axis) const { return m_curves[size_t(axis)]; }
    const NoiseFit& fit(int axis) const { return m_fits[size_t(axis)]; }

    // "tau_s,gyro_x,gyro_y,gyro_z,acc_x,acc_y,acc_z", one row per cluster time, deviations in
    // the record's units (°/s, g); then the fitted N, B and K of each axis as "# N,..." comment
    // rows, "not determined" where the recording cannot tell.
    QByteArray allanCsv() const;
    // Kalibr's IMU file in SI units (rad/s, m/s²), each figure the largest of the three axes;
    // null with a comment naming the axes when a term is not determined on one of them.
    QByteArray kalibrYaml() const;
    // One line per axis: N, B and K with their units.
    QStringList summaryLines() const;
    // Writes allan.csv and imu.yaml into dir; false with the reason when a file cannot be written.
    bool writeFiles(const QString& dir, QString* error) const;

private:
    size_t m_samples = 0;
    double m_tau0 = 0;
    double m_seconds = 0;
    bool m_atRest = true;
    std::array<quint64, ImuSeries::AxisCount> m_nonFinite{};
    std::array<std::vector<AllanPoint>, ImuSeries::AxisCount> m_curves;
    std::array<NoiseFit, ImuSeries::AxisCount> m_fits;
};
