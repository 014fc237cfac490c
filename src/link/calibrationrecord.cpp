/*
 * Builds and saves the JSON record of one bench calibration run. toJson() writes the kind, the
 * serial number, the time in UTC, the still time in seconds and each channel's figures. An accel
 * run that measured adds its scale, residual and per-face means. A run that wrote adds its status,
 * text, entry maps and verification rows. save() makes directory/<serial number>/ and writes the
 * record to a file named from the given time and the kind.
 */
#include "calibrationrecord.h"

#include "core/commonfunctions.h"
#include "core/settingmanager.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// JSON object keys are strings, so each entry number becomes decimal text. Values are widened to
// double, so, for example, entry 12 holding 0.1f is written as "12": 0.10000000149011612.
QJsonObject entriesJson(const QMap<int, float>& entries) {
    QJsonObject o;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        o.insert(QString::number(it.key()), double(it.value()));
    return o;
}

// WriteFailed, and any value outside the enum, fall through to "writeFailed".
QString statusName(BenchCalibrator::WriteOutcome::Status status) {
    switch (status) {
    case BenchCalibrator::WriteOutcome::Status::Verified:
        return QStringLiteral("verified");
    case BenchCalibrator::WriteOutcome::Status::NotVerified:
        return QStringLiteral("notVerified");
    case BenchCalibrator::WriteOutcome::Status::Stopped:
        return QStringLiteral("stopped");
    case BenchCalibrator::WriteOutcome::Status::WriteFailed:
        break;
    }
    return QStringLiteral("writeFailed");
}

} // namespace

// Resolved from the settings' data folder on each call, so a changed data folder takes effect for
// the next save.
QString CalibrationRecord::defaultDirectory() {
    return QDir(SettingManager::instance().dataDir()).filePath(QStringLiteral("calibrations"));
}

QJsonObject CalibrationRecord::toJson(const QString& serialNumber, const QDateTime& when, qint64 stillMs,
                                      const BenchCalibrator::Measurement& measurement,
                                      const std::optional<BenchCalibrator::WriteOutcome>& write) {
    const BenchCalibration::Result& r = measurement.result;
    QJsonObject o;
    o.insert("kind", BenchCalibration::kindName(r.kind));
    o.insert("serialNumber", serialNumber);
    // The time is stored in UTC, while save() names the file from when as given, so the two can
    // differ by the time zone.
    o.insert("time", when.toUTC().toString(Qt::ISODate));
    // The still time is stored in seconds, so 3000 ms is written as 3.
    o.insert("stillSeconds", double(stillMs) / 1000);
    o.insert("measured", measurement.ok);
    // failure appears only when the measurement did not succeed; the channels are written either
    // way, from whatever result the run held.
    if (!measurement.ok)
        o.insert("failure", measurement.failure);
    QJsonArray channels;
    for (const BenchCalibration::Channel& c : r.channels) {
        // The sample count is cast to double because JSON numbers are doubles.
        channels.append(QJsonObject{{"name", c.name},
                                    {"entry", c.entry},
                                    {"unit", c.unit},
                                    {"value", c.value},
                                    {"interval95", c.interval},
                                    {"deviation", c.deviation},
                                    {"samples", double(c.count)}});
    }
    o.insert("channels", channels);
    // Scale, residual and faces are written only for an accel run that measured, so a failed run
    // leaves them out.
    if (r.kind == BenchCalibration::Kind::Accel && measurement.ok) {
        o.insert("scale", QJsonArray{r.scale[0], r.scale[1], r.scale[2]});
        o.insert("residual", r.residual);
        QJsonObject faces;
        // Faces are keyed by name, each holding its three mean components.
        for (int face = 0; face < BenchCalibration::FaceCount; ++face) {
            const auto& m = r.faceMeans[size_t(face)];
            faces.insert(BenchCalibration::faceName(BenchCalibration::Face(face)),
                         QJsonArray{m[0], m[1], m[2]});
        }
        o.insert("faces", faces);
    }
    // The write section appears only when the run wrote. before, written and after let the entries
    // be compared, and restored tells whether after is the backup.
    if (write) {
        QJsonArray rows;
        for (const BenchCalibration::VerifyRow& row : write->verification.rows) {
            rows.append(QJsonObject{{"name", row.name},
                                    {"expected", row.expected},
                                    {"measured", row.measured},
                                    {"tolerance", row.tolerance},
                                    {"passed", row.passed}});
        }
        o.insert("write", QJsonObject{{"status", statusName(write->status)},
                                      {"text", write->text},
                                      {"restored", write->restored},
                                      {"before", entriesJson(write->before)},
                                      {"written", entriesJson(write->written)},
                                      {"after", entriesJson(write->after)},
                                      {"verify", rows}});
    }
    return o;
}

QString CalibrationRecord::save(const QString& directory, const QString& serialNumber, const QDateTime& when,
                                qint64 stillMs, const BenchCalibrator::Measurement& measurement,
                                const std::optional<BenchCalibrator::WriteOutcome>& write, QString* error) {
    const QString folder = QDir(directory).filePath(serialNumber);
    // mkpath creates any missing parents and also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create %1").arg(folder);
        return {};
    }
    // File names sort by time; two records of the same kind made in the same second get the same
    // path.
    const QString path = QDir(folder).filePath(when.toString("yyyy-MM-dd-hh-mm-ss") + '-' +
                                               BenchCalibration::kindName(measurement.result.kind) + ".json");
    const QJsonObject record = toJson(serialNumber, when, stillMs, measurement, write);
    // On failure error is left as writeWholeFile set it, and the path returned is empty.
    if (!CommonFunctions::writeWholeFile(path, QJsonDocument(record).toJson(), error))
        return {};
    return path;
}
