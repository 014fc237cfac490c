// The worker's recording files, written to real files in a temporary directory.

#include "core/ahrsrow.h"
#include "core/frames.h"
#include "core/protocolids.h"
#include "core/recorddecoder.h"
#include "link/recordingfiles.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRecordingFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rawBytesUntilSwitchedOff_data();
    void rawBytesUntilSwitchedOff();
    void textRowsOnlyInTheMainFileWithText_data();
    void textRowsOnlyInTheMainFileWithText();
    void switchingOnAgainStartsANewEmptyFile();
    void failureIsReportedOnceAndStopsTheRecording_data();
    void failureIsReportedOnceAndStopsTheRecording();
    void rowsAreInTheFileBeforeTheRecordingStops();
    void theSidecarCountsTheFramesTheFileHolds_data();
    void theSidecarCountsTheFramesTheFileHolds();
};

void TestRecordingFiles::rawBytesUntilSwitchedOff_data() {
    QTest::addColumn<int>("slot");
    QTest::newRow("main") << int(RecordingFiles::Main);
    QTest::newRow("pedestrian") << int(RecordingFiles::PeopleNav);
    QTest::newRow("assistant") << int(RecordingFiles::Assistant);
    QTest::newRow("33-IMU") << int(RecordingFiles::Imu33);
}

// Four rows run the same check on each slot: Main, PeopleNav, Assistant and Imu33.
void TestRecordingFiles::rawBytesUntilSwitchedOff() {
    QFETCH(int, slot);
    QTemporaryDir dir;
    const QString path = dir.filePath("raw.dat");
    RecordingFiles recordings;
    // The "before" bytes are dropped, because no slot is recording yet.
    recordings.writeRaw("before"); // nothing is recording yet
    recordings.switchRecording(RecordingFiles::Slot(slot), true, path, false);
    QVERIFY(!QFile::exists(path)); // opened at the first write
    // The file ends up with 3 bytes from this write plus 4 from "tail", which is the 7 bytes
    // compared below.
    recordings.writeRaw(QByteArray("\xAA\x55\x02", 3));
    recordings.writeRaw("tail");
    QCOMPARE(contents(path), QByteArray("\xAA\x55\x02tail", 7));

    // Once the slot is switched off, later raw writes go nowhere, so the file keeps the same 7
    // bytes.
    recordings.switchRecording(RecordingFiles::Slot(slot), false, QString(), false);
    recordings.writeRaw("after");
    QCOMPARE(contents(path), QByteArray("\xAA\x55\x02tail", 7));
}

// Rows are written only when the slot is Main and text is on. Main without text and PeopleNav with
// text both leave the file without rows.
void TestRecordingFiles::textRowsOnlyInTheMainFileWithText_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("withText");
    QTest::addColumn<bool>("rowsWritten");
    QTest::newRow("main with text") << int(RecordingFiles::Main) << true << true;
    QTest::newRow("main raw only") << int(RecordingFiles::Main) << false << false;
    QTest::newRow("further file") << int(RecordingFiles::PeopleNav) << true << false;
}

void TestRecordingFiles::textRowsOnlyInTheMainFileWithText() {
    QFETCH(int, slot);
    QFETCH(bool, withText);
    QFETCH(bool, rowsWritten);
    QTemporaryDir dir;
    const QString path = dir.filePath("rows.dat");
    RecordingFiles recordings;
    recordings.switchRecording(RecordingFiles::Slot(slot), true, path, withText);
    AhrsData first;
    first.time_us = 1000;
    first.roll = 1.5f;
    AhrsData second;
    second.time_us = 2000;
    second.yaw = -90.0f;
    recordings.writeRow(first);
    recordings.writeRow(second);
    recordings.switchRecording(RecordingFiles::Slot(slot), false, QString(), false);
    // When no rows are expected, the expected result is empty. This also matches a file that was
    // never created, because contents() then returns an empty array.
    const QByteArray expected =
        rowsWritten ? ahrsRowHeader() + ahrsRow(first) + ahrsRow(second) : QByteArray();
    QCOMPARE(contents(path), expected);
}

// Switching a slot on again while it is already recording starts the file over. The second run's
// bytes replace "first run" instead of being added after it.
void TestRecordingFiles::switchingOnAgainStartsANewEmptyFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("again.dat");
    RecordingFiles recordings;
    recordings.switchRecording(RecordingFiles::Assistant, true, path, false);
    recordings.writeRaw("first run");
    recordings.switchRecording(RecordingFiles::Assistant, true, path, false);
    recordings.writeRaw("second");
    QCOMPARE(contents(path), QByteArray("second"));
}

// The three cases fail in different ways. The first two fail at open: a missing parent directory,
// or a parent that is a plain file. /dev/full opens but fails when written.
void TestRecordingFiles::failureIsReportedOnceAndStopsTheRecording_data() {
    QTest::addColumn<QString>("path"); // relative paths go into a fresh temporary directory
    QTest::addColumn<bool>("parentIsAFile");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing directory")
        << "missing/raw.dat" << false << int(RecordingFiles::PeopleNav) << "No such file or directory";
    QTest::newRow("directory is a file")
        << "plain/raw.dat" << true << int(RecordingFiles::Main) << "Not a directory";
    QTest::newRow("device full") << "/dev/full" << false << int(RecordingFiles::Assistant)
                                 << "No space left on device";
}

void TestRecordingFiles::failureIsReportedOnceAndStopsTheRecording() {
    QFETCH(QString, path);
    QFETCH(bool, parentIsAFile);
    QFETCH(int, slot);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // An empty file named "plain" is created, so that "plain/raw.dat" has a file where its
    // directory should be.
    if (parentIsAFile) {
        QFile plain(dir.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    // Absolute paths such as /dev/full are used as they are; relative ones are placed inside the
    // temporary directory.
    const QString file = path.startsWith('/') ? path : dir.filePath(path);

    RecordingFiles recordings;
    QStringList reports;
    // The handler checks that the failing slot is the one switched on. It stores each report as
    // "path | reason" so that the count and the text can be checked.
    recordings.setFailureHandler(
        [&](RecordingFiles::Slot failed, const QString& failedPath, const QString& why) {
            QCOMPARE(int(failed), slot);
            reports << failedPath + " | " + why;
        });
    recordings.switchRecording(RecordingFiles::Slot(slot), true, file, true);
    // Five rounds of raw writes and rows follow the failure, yet exactly one report is expected.
    // The recording must stop after its first failure instead of reporting again on each write.
    for (int read = 0; read < 5; ++read) {
        recordings.writeRaw(QByteArray(64, 'x'));
        recordings.writeRow(AhrsData{});
    }
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].startsWith(file + " | ") && reports[0].contains(reason), qPrintable(reports[0]));
}

// Rows reach the file as they are written, not when the recording is switched off.
void TestRecordingFiles::rowsAreInTheFileBeforeTheRecordingStops() {
    QTemporaryDir dir;
    const QString path = dir.filePath("rows.dat");
    RecordingFiles recordings;
    // Text is on for Main here, so the header is written with the first row.
    recordings.switchRecording(RecordingFiles::Main, true, path, true);
    AhrsData record;
    record.time_us = 5000;
    recordings.writeRow(record);
    QCOMPARE(contents(path), ahrsRowHeader() + ahrsRow(record));
    recordings.writeRaw("raw");
    // Raw bytes go into the same file right after the rows, and they are readable at once.
    QCOMPARE(contents(path), ahrsRowHeader() + ahrsRow(record) + "raw");
}

namespace {
// Builds one device frame carrying an AhrsData that is zeroed apart from its time.
QByteArray ahrsFrame(quint32 timeUs) {
    AhrsData record{};
    record.time_us = timeUs;
    return frames::buildDeviceFrame(DeviceMessage::AhrsData,
                                    QByteArray(reinterpret_cast<const char*>(&record), sizeof record));
}
} // namespace

void TestRecordingFiles::theSidecarCountsTheFramesTheFileHolds_data() {
    QTest::addColumn<bool>("stopInTheRejectedFrame");
    QTest::newRow("the file ends after the rejected frame") << false;
    QTest::newRow("the file ends while the rejected frame waits for bytes") << true;
}

// A frame whose length field was corrupted seems to cover the frames after it, until its CRC
// fails and they are found again. The live link counts them only then; a recording that ends
// first still holds them, and its sidecar must count them as decoding the file does.
void TestRecordingFiles::theSidecarCountsTheFramesTheFileHolds() {
    QFETCH(bool, stopInTheRejectedFrame);
    QTemporaryDir dir;
    const QString path = dir.filePath("run.dat");
    RecordingFiles recordings;
    // The source returns an empty RecordingSidecar. After the recording stops, the sidecar read
    // back from the file's path holds the link counts under linkIntegrity.
    recordings.setSidecarSource([] { return RecordingSidecar(); });
    QByteArray stream;
    for (quint32 i = 0; i < 5; ++i)
        stream += ahrsFrame(1000 * i);
    QByteArray corrupted = ahrsFrame(5000);
    // Bytes 4 and 5 are the length, low byte first: 0x58 + 0x02 × 256 = 600.
    corrupted[4] = char(0x58); // the length now reads 600 instead of 44
    corrupted[5] = char(0x02);
    stream += corrupted;
    // Four more intact frames follow, with times 6000 to 9000. Together with the first five, that
    // makes the nine intact records counted below.
    for (quint32 i = 6; i < 10; ++i)
        stream += ahrsFrame(1000 * i);
    // In the other row, the stream ends inside the 600 bytes the corrupted frame claims. A live
    // parser would still be waiting for the rest of that frame.
    if (!stopInTheRejectedFrame)
        stream += QByteArray(700, '\0'); // enough bytes for the corrupted frame's CRC to fail
    recordings.switchRecording(RecordingFiles::Main, true, path, false);
    // The 37-byte pieces split frames across writes, so the sidecar's count cannot depend on frame
    // boundaries lining up with writes.
    for (int at = 0; at < stream.size(); at += 37) // reads of any size
        recordings.writeRaw(stream.mid(at, 37));
    recordings.switchRecording(RecordingFiles::Main, false, QString(), false);

    // Decoding the file finds the nine intact records and as many CRC failures.
    RecordDecoder decoder(QString(), RecordDecoder::FramesOnly);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // FramesOnly with an empty path only decodes frames, and the decoder must reach the end of the
    // file.
    QCOMPARE(decoder.feedToEnd(file), RecordDecoder::ReadToEnd);
    QCOMPARE(decoder.okCount(), 9u);
    RecordingSidecar sidecar;
    QString error;
    QVERIFY2(RecordingSidecar::read(path, &sidecar, &error), qPrintable(error));
    // Both rows expect 9 records. The CRC error count must equal the number the file decoder
    // found, whichever way the stream ended.
    QCOMPARE(sidecar.linkIntegrity.value("records").toInt(), 9);
    QCOMPARE(sidecar.linkIntegrity.value("crcErrors").toInt(), int(decoder.errorCount()));
}

QTEST_GUILESS_MAIN(TestRecordingFiles)
#include "tst_recordingfiles.moc"
