#pragma once

// The JSON file beside a recording ("run.dat" → "run.dat.json"): which module, firmware and
// parameter table made it, over which link and rate, on which host, with which program, from
// when; when the recording ends, until when and how intact the link was meanwhile.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

struct RecordingSidecar {
    QString serialNumber;
    QString firmwareVersion;
    QString tableCrc; // "0x1234abcd"; empty while the table has not been read on this link
    QString link;     // "serial /dev/ttyUSB0" or "can 0x51"
    QString rate;     // the baud rate or CAN bit rate
    QString host;
    QString programVersion;
    QDateTime utcStart;
    QDateTime utcEnd;          // invalid while recording
    QJsonObject linkIntegrity; // LinkIntegrityFigures::toJson() at the end

    // The recording's whole name and ".json": a recording named "*.json", or two that share a
    // base name ("run.dat", "run.asc"), never share a sidecar or lose their data to one.
    static QString pathFor(const QString& recordingPath);
    // "run.json" beside "run.dat", as sidecars were named before; read when the recording has no
    // sidecar of its own. Empty when that name is the recording's own.
    static QString earlierPathFor(const QString& recordingPath);

    QJsonObject toJson() const;
    static RecordingSidecar fromJson(const QJsonObject& object);
    // Replaces the sidecar of recordingPath; false with the reason when it cannot be written or
    // a file that is no sidecar holds its name (it is left as it is).
    bool write(const QString& recordingPath, QString* error) const;
    // False with a reason naming the file or the field when there is none or it is unreadable.
    static bool read(const QString& recordingPath, RecordingSidecar* sidecar, QString* error);
    // "key: value" lines for the replay and the analysis views.
    QStringList describe() const;

private:
    static bool readFile(const QString& path, RecordingSidecar* sidecar, QString* error);
};
