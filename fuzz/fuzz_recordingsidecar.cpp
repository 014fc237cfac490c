// Recording sidecars: any bytes as the file beside a recording are read whole or refused with a
// reason, and a refused file leaves the caller's sidecar as it was. What is read, and any
// sidecar made from the input's fields, written and read again is the same sidecar, with the
// same JSON and the same description.

#include "fuzzinput.h"

#include "core/recordingsidecar.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

const QString& scratchDir() {
    static QTemporaryDir dir(fuzz::scratchDirTemplate());
    static const QString path = dir.path();
    return path;
}

bool same(const RecordingSidecar& a, const RecordingSidecar& b) {
    return a.serialNumber == b.serialNumber && a.firmwareVersion == b.firmwareVersion &&
           a.tableCrc == b.tableCrc && a.link == b.link && a.rate == b.rate && a.host == b.host &&
           a.programVersion == b.programVersion && a.utcStart == b.utcStart &&
           a.utcEnd.isValid() == b.utcEnd.isValid() && (!a.utcEnd.isValid() || a.utcEnd == b.utcEnd) &&
           a.linkIntegrity == b.linkIntegrity;
}

// A sidecar no file gives, to see that a refused read leaves it alone.
RecordingSidecar untouched() {
    RecordingSidecar s;
    s.serialNumber = QStringLiteral("untouched");
    s.utcStart = QDateTime::fromMSecsSinceEpoch(1, Qt::UTC);
    s.linkIntegrity.insert(QStringLiteral("records"), 1);
    return s;
}

// Written beside recordingPath and read back: the same sidecar, JSON and description.
void checkRoundTrip(const RecordingSidecar& sidecar) {
    const QString recording = scratchDir() + QStringLiteral("/written.dat");
    QString error;
    fuzz::check(sidecar.write(recording, &error), "a sidecar is written");
    RecordingSidecar reread;
    fuzz::check(RecordingSidecar::read(recording, &reread, &error), "a written sidecar reads back");
    fuzz::check(same(sidecar, reread), "a written sidecar reads as the same");
    fuzz::check(sidecar.toJson() == reread.toJson(), "the same JSON");
    fuzz::check(sidecar.describe() == reread.describe(), "the same description");
}

// Text, a time and figures drawn from the input's bytes.
QString textFrom(const QByteArray& bytes, fuzz::Draw& draw) {
    if (bytes.isEmpty())
        return QString();
    const int from = int(draw.next() % quint64(bytes.size()));
    const int length = int(draw.next() % 24);
    return QString::fromUtf8(bytes.mid(from, length));
}

QDateTime timeFrom(fuzz::Draw& draw) {
    // Any millisecond from 1970 to the year 2200: the times a recording can have.
    return QDateTime::fromMSecsSinceEpoch(qint64(draw.next() % 7258118400000ull), Qt::UTC);
}

RecordingSidecar sidecarFrom(const QByteArray& bytes, fuzz::Draw& draw) {
    RecordingSidecar s;
    for (QString* field :
         {&s.serialNumber, &s.firmwareVersion, &s.tableCrc, &s.link, &s.rate, &s.host, &s.programVersion})
        *field = textFrom(bytes, draw);
    s.utcStart = timeFrom(draw);
    if (draw.next() & 1)
        s.utcEnd = timeFrom(draw);
    if (draw.next() & 1) {
        for (const char* key : {"records", "missingSamples", "crcErrors", "longestGapMs", "jitterUs"})
            s.linkIntegrity.insert(QLatin1String(key),
                                   double(draw.next() % 100000000) / double(1 + draw.next() % 1000));
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    scratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ExactBytes input(data, size);
    const QByteArray bytes(reinterpret_cast<const char*>(input.data()), int(input.size()));
    fuzz::Draw draw(data, size);

    const QString recording = scratchDir() + QStringLiteral("/given.dat");
    {
        QFile file(RecordingSidecar::pathFor(recording));
        fuzz::check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(),
                    "the input is a file");
    }
    RecordingSidecar sidecar = untouched();
    QString error;
    if (!RecordingSidecar::read(recording, &sidecar, &error)) {
        fuzz::check(!error.isEmpty(), "a refused file has a reason");
        fuzz::check(same(sidecar, untouched()), "a refused file is not half-read");
    } else {
        fuzz::check(error.isEmpty(), "no reason for a file that is read");
        fuzz::check(sidecar.utcStart.isValid(), "a sidecar read has its start");
        // Each text the file gives, as it gives it.
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        const QJsonObject json = sidecar.toJson();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (it.value().isString() && json.contains(it.key()) &&
                !it.key().startsWith(QLatin1String("utc")))
                fuzz::check(json.value(it.key()) == it.value(), "a text as the file gives it");
        fuzz::check(!object.contains(QStringLiteral("utcEnd")) || sidecar.utcEnd.isValid(),
                    "an end that is given is read");
        fuzz::check(!object.contains(QStringLiteral("linkIntegrity")) ||
                        object.value(QStringLiteral("linkIntegrity")) == sidecar.linkIntegrity,
                    "the link figures as the file gives them");
        checkRoundTrip(sidecar);
    }
    checkRoundTrip(sidecarFrom(bytes, draw));
    return 0;
}
