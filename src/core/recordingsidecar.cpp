/*
 * Reads and writes the JSON description kept beside a recording. toJson and fromJson map the
 * struct to a JSON object, walking the seven text fields by index through the name table and
 * textField. write serializes through toJson and replaces the file in one step, refusing to
 * overwrite a file that readFile does not accept. read picks the recording's own sidecar or, when
 * only that one is missing, the older base-name one; readFile checks field types and times before
 * handing a result over, and describe turns a sidecar into display lines.
 */
#include "recordingsidecar.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStringList>

namespace {

// Names in the same order as the pointers in textField: index i of one table must be the field at
// index i of the other, so a field added to one must be added to the other at the same place.
const char* const kTextFields[] = {"serialNumber", "firmwareVersion", "tableCrc", "link", "rate",
                                   "host",         "programVersion"};

QString* textField(RecordingSidecar& s, int i) {
    // Built afresh on each call from the given sidecar, so the pointers refer to that object; i
    // must be below 7, the length of both tables.
    QString* fields[] = {&s.serialNumber, &s.firmwareVersion, &s.tableCrc, &s.link, &s.rate,
                         &s.host,         &s.programVersion};
    return fields[i];
}

// A time as the file gives it; invalid too when its UTC form could not be written again (a year
// past 9999 once the offset is taken off).
QDateTime timeFrom(const QJsonValue& value) {
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    // Checking the UTC text here means a time that reads as valid can always be written back by
    // toJson without coming out as an empty string.
    return time.isValid() && !time.toUTC().toString(Qt::ISODateWithMs).isEmpty() ? time : QDateTime();
}

} // namespace

QString RecordingSidecar::pathFor(const QString& recordingPath) {
    return recordingPath + QStringLiteral(".json");
}

// Cuts the extension only when the last dot lies after the last slash: "/data/run.dat" gives
// "/data/run.json", "dir.v2/run" gives "dir.v2/run.json" rather than "dir.json", and
// "/data/run.json" gives itself and so an empty string.
QString RecordingSidecar::earlierPathFor(const QString& recordingPath) {
    const int slash = recordingPath.lastIndexOf(QLatin1Char('/'));
    const int dot = recordingPath.lastIndexOf(QLatin1Char('.'));
    const QString path = (dot > slash ? recordingPath.left(dot) : recordingPath) + QStringLiteral(".json");
    return path == recordingPath ? QString() : path;
}

QJsonObject RecordingSidecar::toJson() const {
    QJsonObject o;
    // textField hands out non-const pointers, so this const method reads the fields through a
    // copy.
    RecordingSidecar copy = *this;
    for (int i = 0; i < int(std::size(kTextFields)); ++i)
        o.insert(QLatin1String(kTextFields[i]), *textField(copy, i));
    // utcStart is written even when invalid, then as an empty string; utcEnd and linkIntegrity are
    // left out while unset, which is how a reader tells a running recording from an ended one.
    o.insert(QStringLiteral("utcStart"), utcStart.toUTC().toString(Qt::ISODateWithMs));
    if (utcEnd.isValid())
        o.insert(QStringLiteral("utcEnd"), utcEnd.toUTC().toString(Qt::ISODateWithMs));
    if (!linkIntegrity.isEmpty())
        o.insert(QStringLiteral("linkIntegrity"), linkIntegrity);
    return o;
}

RecordingSidecar RecordingSidecar::fromJson(const QJsonObject& o) {
    RecordingSidecar s;
    // toString gives an empty string for a missing or non-string value, so fromJson alone never
    // fails; readFile does the type checks before calling it.
    for (int i = 0; i < int(std::size(kTextFields)); ++i)
        *textField(s, i) = o.value(QLatin1String(kTextFields[i])).toString();
    s.utcStart = timeFrom(o.value(QStringLiteral("utcStart")));
    s.utcEnd = timeFrom(o.value(QStringLiteral("utcEnd")));
    s.linkIntegrity = o.value(QStringLiteral("linkIntegrity")).toObject();
    return s;
}

bool RecordingSidecar::write(const QString& recordingPath, QString* error) const {
    // QSaveFile writes to a temporary file and replaces the old sidecar only on commit, so a
    // failed write leaves the previous one in place.
    QSaveFile file(pathFor(recordingPath));
    RecordingSidecar existing;
    QString unreadable;
    // An existing file is replaced only if it reads as a sidecar; existing and unreadable are
    // scratch for that check alone. error is dereferenced on every failure path, so callers must
    // pass a valid pointer.
    if (QFile::exists(file.fileName()) && !readFile(file.fileName(), &existing, &unreadable)) {
        *error = QCoreApplication::translate("RecordingSidecar", "不覆盖不是记录说明的文件：%1")
                     .arg(file.fileName());
        return false;
    }
    const QByteArray bytes = QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = QCoreApplication::translate("RecordingSidecar", "无法写入文件：%1（%2）")
                 .arg(file.fileName(), file.errorString());
    return false;
}

bool RecordingSidecar::read(const QString& recordingPath, RecordingSidecar* sidecar, QString* error) {
    const QString own = pathFor(recordingPath);
    const QString earlier = earlierPathFor(recordingPath);
    // The earlier name is used only when the own sidecar is missing and the earlier one exists; in
    // every other case the own path is read, so with neither present the error names the own file.
    return readFile(!QFile::exists(own) && !earlier.isEmpty() && QFile::exists(earlier) ? earlier : own,
                    sidecar, error);
}

bool RecordingSidecar::readFile(const QString& path, RecordingSidecar* sidecar, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("RecordingSidecar", "打不开文件：%1（%2）")
                     .arg(file.fileName(), file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        *error = QCoreApplication::translate("RecordingSidecar", "%1：不是有效的 JSON 对象（%2）")
                     .arg(file.fileName(), parseError.errorString());
        return false;
    }
    const QJsonObject o = doc.object();
    // Type checks come first because fromJson would silently turn a number or null into an empty
    // string.
    for (const char* field : kTextFields) {
        if (o.contains(QLatin1String(field)) && !o.value(QLatin1String(field)).isString()) {
            *error = QCoreApplication::translate("RecordingSidecar", "%1：字段 %2 应为字符串")
                         .arg(file.fileName(), QLatin1String(field));
            return false;
        }
    }
    if (o.contains(QStringLiteral("linkIntegrity")) && !o.value(QStringLiteral("linkIntegrity")).isObject()) {
        *error = QCoreApplication::translate("RecordingSidecar", "%1：字段 %2 应为对象")
                     .arg(file.fileName(), QStringLiteral("linkIntegrity"));
        return false;
    }
    // Whole or not at all: a refused file leaves the caller's sidecar as it was.
    const RecordingSidecar read = fromJson(o);
    // A missing or unreadable utcStart refuses the file; utcEnd may be absent, but when present as
    // null or unparsable text timeFrom gives invalid and the file is refused too.
    if (!read.utcStart.isValid()) {
        *error = QCoreApplication::translate("RecordingSidecar", "%1：字段 utcStart 缺失或无效")
                     .arg(file.fileName());
        return false;
    }
    // An end that does not read would pass for a recording still running.
    if (o.contains(QStringLiteral("utcEnd")) && !read.utcEnd.isValid()) {
        *error = QCoreApplication::translate("RecordingSidecar", "%1：字段 utcEnd 无效").arg(file.fileName());
        return false;
    }
    *sidecar = read;
    return true;
}

QStringList RecordingSidecar::describe() const {
    QStringList lines;
    // An empty CRC is shown as a not-read placeholder rather than a blank; times are shown in UTC
    // without milliseconds.
    lines << QCoreApplication::translate("RecordingSidecar", "序列号：%1").arg(serialNumber)
          << QCoreApplication::translate("RecordingSidecar", "固件版本：%1").arg(firmwareVersion)
          << QCoreApplication::translate("RecordingSidecar", "参数表CRC：%1")
                 .arg(tableCrc.isEmpty() ? QCoreApplication::translate("RecordingSidecar", "未读取")
                                         : tableCrc)
          << QCoreApplication::translate("RecordingSidecar", "连接：%1 %2").arg(link, rate)
          << QCoreApplication::translate("RecordingSidecar", "主机：%1").arg(host)
          << QCoreApplication::translate("RecordingSidecar", "程序版本：%1").arg(programVersion)
          << QCoreApplication::translate("RecordingSidecar", "开始（UTC）：%1")
                 .arg(utcStart.toUTC().toString(Qt::ISODate));
    if (utcEnd.isValid())
        lines << QCoreApplication::translate("RecordingSidecar", "结束（UTC）：%1")
                     .arg(utcEnd.toUTC().toString(Qt::ISODate));
    // Keys missing from linkIntegrity read as 0; only the jitter is rounded to whole microseconds,
    // the other figures use arg's default double format.
    if (!linkIntegrity.isEmpty())
        lines << QCoreApplication::translate("RecordingSidecar",
                                             "记录 %1，丢样 %2，校验错 %3，最长间隔 %4 ms，抖动 %5 µs")
                     .arg(linkIntegrity.value("records").toDouble())
                     .arg(linkIntegrity.value("missingSamples").toDouble())
                     .arg(linkIntegrity.value("crcErrors").toDouble())
                     .arg(linkIntegrity.value("longestGapMs").toDouble())
                     .arg(linkIntegrity.value("jitterUs").toDouble(), 0, 'f', 0);
    return lines;
}
