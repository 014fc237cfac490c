#pragma once

// The JSON file beside a recording ("run.dat" → "run.json"): which module, firmware and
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

    static QString pathFor(const QString& recordingPath);

    QJsonObject toJson() const;
    static RecordingSidecar fromJson(const QJsonObject& object);
    // Replaces the sidecar of recordingPath; false with the reason when it cannot be written.
    bool write(const QString& recordingPath, QString* error) const;
    // False with a reason naming the file or the field when there is none or it is unreadable.
    static bool read(const QString& recordingPath, RecordingSidecar* sidecar, QString* error);
    // "key: value" lines for the replay and the analysis views.
    QStringList describe() const;
};
