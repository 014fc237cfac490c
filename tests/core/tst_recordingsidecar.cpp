// Recording sidecars: what is written reads back the same; a malformed file is refused with a
// reason naming the file or the field, and the caller's sidecar is left as it was; a sidecar
// never takes the place of a recording or of another recording's sidecar.

#include "core/recordingsidecar.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

// One temporary directory serves writtenReadsBack and malformedIsRefusedWhole, and both use
// run.dat and run.dat.json. Each row therefore writes over the file the previous row left, so a
// second write over an existing sidecar must succeed.
class TestRecordingSidecar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writtenReadsBack_data();
    void writtenReadsBack();
    void malformedIsRefusedWhole_data();
    void malformedIsRefusedWhole();
    void eachRecordingKeepsItsOwn();

private:
    QTemporaryDir m_dir;
};

// Two rows: one sidecar is still recording, with no end and no link figures, and one is finished.
// Between them they round-trip both the absent and the present optional fields.
void TestRecordingSidecar::writtenReadsBack_data() {
    QTest::addColumn<bool>("finished");
    QTest::newRow("recording") << false;
    QTest::newRow("finished") << true;
}

void TestRecordingSidecar::writtenReadsBack() {
    QFETCH(bool, finished);
    RecordingSidecar s;
    s.serialNumber = "A1234567";
    s.firmwareVersion = "1.3.7";
    s.tableCrc = "0x1234abcd";
    s.link = "serial /dev/ttyUSB0";
    s.rate = "115200";
    s.host = "bench-03";
    s.programVersion = "2.1.0";
    // The start carries 125 ms, so comparing it after the read checks that sub-second precision
    // survives.
    s.utcStart = QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0, 125), Qt::UTC);
    if (finished) {
        // 4830 s is 1 h 20 min 30 s, so the end is 10:20:30.125 UTC.
        s.utcEnd = s.utcStart.addSecs(4830);
        // Any JSON object will do here; the reader must hand back its members as they were
        // written.
        s.linkIntegrity = QJsonObject{{"records", 120000}, {"jitterUs", 41.5}};
    }
    const QString recording = m_dir.filePath("run.dat");
    QString error;
    // The recording itself is never created; only the sidecar, named after it with .json appended,
    // has to appear.
    QVERIFY2(s.write(recording, &error), qPrintable(error));
    QVERIFY(QFile::exists(m_dir.filePath("run.dat.json")));
    RecordingSidecar read;
    QVERIFY2(RecordingSidecar::read(recording, &read, &error), qPrintable(error));
    // Comparing the JSON forms covers every serialized field at once. utcStart is compared again
    // as a QDateTime, so its instant, milliseconds included, must match.
    QCOMPARE(read.toJson(), s.toJson());
    QCOMPARE(read.utcStart, s.utcStart);
    // An unfinished sidecar must read back with no end at all, not with some default time.
    QCOMPARE(read.utcEnd.isValid(), finished);
    QCOMPARE(read.describe(), s.describe());
}

// Each row pairs the bytes put in run.dat.json with text the error must contain. That text is the
// file name when the whole document is unusable, and the field name when one field is wrong.
void TestRecordingSidecar::malformedIsRefusedWhole_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("named"); // what the reason must mention
    QTest::newRow("not JSON") << QByteArray("{\"utcStart\": ") << "run.dat.json";
    QTest::newRow("array") << QByteArray(R"(["utcStart"])") << "run.dat.json";
    QTest::newRow("number for a text")
        << QByteArray(R"({"serialNumber": 7, "utcStart": "2026-03-01T09:00:00Z"})") << "serialNumber";
    QTest::newRow("no start") << QByteArray(R"({"serialNumber": "B7"})") << "utcStart";
    QTest::newRow("start unreadable")
        << QByteArray(R"({"serialNumber": "B7", "utcStart": "yesterday"})") << "utcStart";
    QTest::newRow("end unreadable") << QByteArray(
                                           R"({"serialNumber": "B7", "utcStart": "2026-03-01T09:00:00Z",
                                                     "utcEnd": "later"})")
                                    << "utcEnd";
    QTest::newRow("link figures not an object")
        << QByteArray(
               R"({"serialNumber": "B7", "utcStart": "2026-03-01T09:00:00Z", "linkIntegrity": [1, 2]})")
        << "linkIntegrity";
    // In UTC the start falls in the year 10000, which no sidecar can be written with.
    QTest::newRow("start past 9999") << QByteArray(R"({"utcStart": "9999-12-31T23:59:59.999-01:00"})")
                                     << "utcStart";
}

void TestRecordingSidecar::malformedIsRefusedWhole() {
    QFETCH(QByteArray, content);
    QFETCH(QString, named);
    const QString recording = m_dir.filePath("run.dat");
    {
        QFile file(m_dir.filePath("run.dat.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A sidecar with non-default values: if a failing read assigned even part of what it parsed,
    // the checks below would show it.
    RecordingSidecar sidecar;
    sidecar.serialNumber = "kept";
    sidecar.utcStart = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    QString error;
    QVERIFY(!RecordingSidecar::read(recording, &sidecar, &error));
    QVERIFY2(error.contains(named), qPrintable(error));
    QCOMPARE(sidecar.serialNumber, QString("kept"));
    QCOMPARE(sidecar.utcStart, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    // End and link figures started out empty and must stay empty, even when the bad file carried
    // them.
    QVERIFY(!sidecar.utcEnd.isValid());
    QVERIFY(sidecar.linkIntegrity.isEmpty());
}

// A recording named *.json, two recordings of one base name and a file of the sidecar's name
// that is no sidecar all keep their bytes; a sidecar named as before ("run.json") still reads.
void TestRecordingSidecar::eachRecordingKeepsItsOwn() {
    // A directory of its own, so the run.dat.json left by the other slots cannot meet the
    // run.json, run.dat and run.asc made here.
    QTemporaryDir dir;
    auto writeBytes = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    auto readBytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Bytes that are not a sidecar; the checks below compare them exactly.
    const QByteArray stream("\xAA\x55 recorded bytes");
    auto sidecarOf = [](const QString& serial) {
        RecordingSidecar s;
        s.serialNumber = serial;
        s.utcStart = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
        return s;
    };
    QString error;

    // The recording's own name ends in .json, so its sidecar cannot take that name. Writing the
    // sidecar must leave the recording's bytes untouched.
    const QString jsonRecording = dir.filePath("run.json");
    QVERIFY(writeBytes(jsonRecording, stream));
    QVERIFY2(sidecarOf("J").write(jsonRecording, &error), qPrintable(error));
    QCOMPARE(readBytes(jsonRecording), stream);

    // run.dat and run.asc share the base name run, so their sidecars must not share a file. Each
    // one reads back its own serial.
    const QString dat = dir.filePath("run.dat"), asc = dir.filePath("run.asc");
    QVERIFY2(sidecarOf("D").write(dat, &error), qPrintable(error));
    QVERIFY2(sidecarOf("A").write(asc, &error), qPrintable(error));
    RecordingSidecar read;
    QVERIFY2(RecordingSidecar::read(dat, &read, &error), qPrintable(error));
    QCOMPARE(read.serialNumber, QString("D"));
    QVERIFY2(RecordingSidecar::read(asc, &read, &error), qPrintable(error));
    QCOMPARE(read.serialNumber, QString("A"));
    // This is read after D and A were written, so neither of them replaced J's sidecar.
    QVERIFY2(RecordingSidecar::read(jsonRecording, &read, &error), qPrintable(error));
    QCOMPARE(read.serialNumber, QString("J"));

    const QString other = dir.filePath("other.dat");
    // A file already sits at the sidecar's name but is no sidecar. write must refuse, name that
    // file in the error, and leave its bytes as they were.
    QVERIFY(writeBytes(other + ".json", stream));
    QVERIFY(!sidecarOf("O").write(other, &error));
    QVERIFY2(error.contains("other.dat.json"), qPrintable(error));
    QCOMPARE(readBytes(other + ".json"), stream);

    // Only old.json exists here, not old.dat.json, so this read succeeds only by finding the
    // base-name form.
    const QString old = dir.filePath("old.dat");
    // The file is built from toJson, so its content is a valid sidecar whichever name write itself
    // would choose.
    QVERIFY(writeBytes(dir.filePath("old.json"), QJsonDocument(sidecarOf("E").toJson()).toJson()));
    QVERIFY2(RecordingSidecar::read(old, &read, &error), qPrintable(error));
    QCOMPARE(read.serialNumber, QString("E"));
}

QTEST_GUILESS_MAIN(TestRecordingSidecar)
#include "tst_recordingsidecar.moc"
