#pragma once

// One report of a unit's run, as the unit runner writes it (one JSON object per line) and the
// station reads it back into its records: who the module is, a step beginning or ending, a
// measurement, a line of text for the transcript, the verdict.

#include "stationmeasurement.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <optional>

struct StationEvent {
    enum class Kind { Identity, Step, Measurement, Note, Verdict };

    Kind kind = Kind::Note;
    qint64 monotonicMs = 0; // the machine's monotonic clock
    QDateTime utc;

    QString step;   // Step: "identify", "backup", "flash", "configure", "selftest"
    QString result; // Step: "RUN", "PASS", "FAIL", "SKIP"; Verdict: "PASS" or "FAIL"
    QString reason; // Step and Verdict when failed: a reason code ("GYRO_BIAS", ...)
    QString text;   // Note, and a Step's detail

    // Identity.
    QString serialNumber;
    quint32 firmwareVersion = 0;
    QString boardCode;

    StationMeasurement measurement;
    // The unit's verdict on its measurement, as it judged it: the records keep this, not a
    // judgment made again from a value that may not have survived the line.
    bool measurementPassed = false;

    // Stamped now.
    static StationEvent identity(const QString& serialNumber, quint32 firmwareVersion, const QString& board);
    static StationEvent stepEvent(const QString& step, const QString& result, const QString& reason = {},
                                  const QString& text = {});
    static StationEvent measured(const StationMeasurement& measurement);
    static StationEvent note(const QString& text);
    static StationEvent verdict(bool passed, const QString& reason);

    // One line of JSON, without the line end.
    QByteArray toLine() const;
    static std::optional<StationEvent> fromLine(const QByteArray& line);

    // The machine's monotonic clock in milliseconds, the same in every process.
    static qint64 monotonicNow();
};

Q_DECLARE_METATYPE(StationEvent)
