/*
 * Builds the station's events and carries them through one JSON line each way. Every factory gets
 * its kind and both clocks from stamped, then fills only the fields its kind uses. toLine writes
 * the common keys (kind, mono, utc) plus that kind's own keys. fromLine rejects anything but an
 * object with a known kind and a readable utc, then reads every key whatever the kind, so keys the
 * kind never wrote come back empty, zero or false.
 */
#include "stationevent.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace {

// Indexed by int(Kind) in toLine and searched by position in fromLine, so the order must follow
// the Kind enum and the count of 5 in fromLine must match its length.
const char* const kKinds[] = {"identity", "step", "measurement", "note", "verdict"};

StationEvent stamped(StationEvent::Kind kind) {
    StationEvent e;
    e.kind = kind;
    e.monotonicMs = StationEvent::monotonicNow();
    e.utc = QDateTime::currentDateTimeUtc();
    return e;
}

// An open end of a limit becomes JSON null; numberOf turns anything that is not a number back into
// nullopt, so an open end stays open after the round trip.
QJsonValue optionalNumber(const std::optional<double>& v) {
    return v ? QJsonValue(*v) : QJsonValue();
}

std::optional<double> numberOf(const QJsonValue& v) {
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

} // namespace

// msecsSinceReference gives the start instant measured from the clock's own reference, not an
// elapsed span, so stamps from separate calls can be compared.
qint64 StationEvent::monotonicNow() {
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

StationEvent StationEvent::identity(const QString& serialNumber, quint32 firmwareVersion,
                                    const QString& board) {
    StationEvent e = stamped(Kind::Identity);
    e.serialNumber = serialNumber;
    e.firmwareVersion = firmwareVersion;
    e.boardCode = board;
    return e;
}

StationEvent StationEvent::stepEvent(const QString& step, const QString& result, const QString& reason,
                                     const QString& text) {
    StationEvent e = stamped(Kind::Step);
    e.step = step;
    e.result = result;
    e.reason = reason;
    e.text = text;
    return e;
}

StationEvent StationEvent::measured(const StationMeasurement& measurement) {
    StationEvent e = stamped(Kind::Measurement);
    e.measurement = measurement;
    // The unit's own judgment is kept beside the value, because toLine sends a non-finite value as
    // null and it comes back as NaN.
    e.measurementPassed = measurement.passed();
    return e;
}

StationEvent StationEvent::note(const QString& text) {
    StationEvent e = stamped(Kind::Note);
    e.text = text;
    return e;
}

StationEvent StationEvent::verdict(bool passed, const QString& reason) {
    StationEvent e = stamped(Kind::Verdict);
    e.result = passed ? QStringLiteral("PASS") : QStringLiteral("FAIL");
    e.reason = reason;
    return e;
}

QByteArray StationEvent::toLine() const {
    QJsonObject o{
        {"kind", kKinds[int(kind)]}, {"mono", double(monotonicMs)}, {"utc", utc.toString(Qt::ISODateWithMs)}};
    switch (kind) {
    case Kind::Identity:
        o.insert("serial", serialNumber);
        // Sent as a JSON double; every quint32 fits a double exactly, and fromLine casts it back.
        o.insert("firmware", double(firmwareVersion));
        o.insert("board", boardCode);
        break;
    case Kind::Step:
        o.insert("step", step);
        o.insert("result", result);
        o.insert("reason", reason);
        o.insert("text", text);
        break;
    case Kind::Measurement:
        o.insert("name", measurement.name);
        // JSON has no NaN or infinity: such a value travels as null and comes back as NaN.
        o.insert("value", std::isfinite(measurement.value) ? QJsonValue(measurement.value) : QJsonValue());
        o.insert("passed", measurementPassed);
        o.insert("min", optionalNumber(measurement.limit.low));
        o.insert("max", optionalNumber(measurement.limit.high));
        o.insert("unit", measurement.unit);
        o.insert("reason", measurement.reason);
        break;
    case Kind::Note:
        o.insert("text", text);
        break;
    case Kind::Verdict:
        o.insert("result", result);
        o.insert("reason", reason);
        break;
    }
    // Compact output has no line breaks, and JSON escapes any newline inside text, so each event
    // is exactly one line.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<StationEvent> StationEvent::fromLine(const QByteArray& line) {
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    StationEvent e;
    // An absent or non-string kind reads as an empty string, which matches no name and rejects the
    // line.
    const QString kind = o.value("kind").toString();
    int k = 0;
    while (k < 5 && kind != QLatin1String(kKinds[k]))
        ++k;
    if (k == 5)
        return std::nullopt;
    e.kind = Kind(k);
    // An absent mono reads as 0.
    e.monotonicMs = qint64(o.value("mono").toDouble());
    // Besides kind, this is the only field check: an absent or malformed utc gives an invalid time
    // and the line is dropped.
    e.utc = QDateTime::fromString(o.value("utc").toString(), Qt::ISODateWithMs);
    if (!e.utc.isValid())
        return std::nullopt;
    e.serialNumber = o.value("serial").toString();
    e.firmwareVersion = quint32(o.value("firmware").toDouble());
    e.boardCode = o.value("board").toString();
    e.step = o.value("step").toString();
    e.result = o.value("result").toString();
    // The single "reason" key fills both e.reason and measurement.reason, matching toLine, which
    // writes one reason for Step, Verdict and Measurement alike.
    e.reason = o.value("reason").toString();
    e.text = o.value("text").toString();
    e.measurement.name = o.value("name").toString();
    // A null value (non-finite when written) or an absent one reads as NaN, so passed() on the
    // read-back measurement is false, while measurementPassed keeps the unit's verdict.
    e.measurement.value = o.value("value").toDouble(std::numeric_limits<double>::quiet_NaN());
    e.measurementPassed = o.value("passed").toBool();
    e.measurement.limit.low = numberOf(o.value("min"));
    e.measurement.limit.high = numberOf(o.value("max"));
    e.measurement.unit = o.value("unit").toString();
    e.measurement.reason = o.value("reason").toString();
    return e;
}
