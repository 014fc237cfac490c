#pragma once

// The record of one bench calibration: calibrations/<serial number>/<date time>-<kind>.json in the
// program's data folder (where the parameter backups go), holding the figures measured, the entries before and after, and
// the check's result, so a module's calibration history can be traced.

#include "benchcalibrator.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class CalibrationRecord {
public:
    // "calibrations" in the program's data folder, beside "backups".
    static QString defaultDirectory();

    // write: the write and its check, when the run wrote.
    static QJsonObject toJson(const QString& serialNumber, const QDateTime& when, qint64 stillMs,
                              const BenchCalibrator::Measurement& measurement,
                              const std::optional<BenchCalibrator::WriteOutcome>& write);
    // Writes the run's record into directory/<serial number>/; the path written, or empty with
    // error set.
    static QString save(const QString& directory, const QString& serialNumber, const QDateTime& when,
                        qint64 stillMs, const BenchCalibrator::Measurement& measurement,
                        const std::optional<BenchCalibrator::WriteOutcome>& write, QString* error);
};
