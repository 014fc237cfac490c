// The worker's recording files, written to real files in a temporary directory.

#include "core/ahrsrow.h"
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
};

void TestRecordingFiles::rawBytesUntilSwitchedOff_data() {
    QTest::addColumn<int>("slot");
    QTest::newRow("main") << int(RecordingFiles::Main);
    QTest::newRow("pedestrian") << int(RecordingFiles::PeopleNav);
    QTest::newRow("assistant") << int(RecordingFiles::Assistant);
    QTest::newRow("33-IMU") << int(RecordingFiles::Imu33);
}

void TestRecordingFiles::rawBytesUntilSwitchedOff() {
    QFETCH(int, slot);
    QTemporaryDir dir;
    const QString path = dir.filePath("raw.dat");
    RecordingFiles recordings;
    recordings.writeRaw("before"); // nothing is recording yet
    recordings.switchRecording(RecordingFiles::Slot(slot), true, path, false);
    QVERIFY(!QFile::exists(path)); // opened at the first write
    recordings.writeRaw(QByteArray("\xAA\x55\x02", 3));
    recordings.writeRaw("tail");
    QCOMPARE(contents(path), QByteArray("\xAA\x55\x02tail", 7));

    recordings.switchRecording(RecordingFiles::Slot(slot), false, QString(), false);
    recordings.writeRaw("after");
    QCOMPARE(contents(path), QByteArray("\xAA\x55\x02tail", 7));
}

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
    const QByteArray expected =
        rowsWritten ? ahrsRowHeader() + ahrsRow(first) + ahrsRow(second) : QByteArray();
    QCOMPARE(contents(path), expected);
}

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
    if (parentIsAFile) {
        QFile plain(dir.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    const QString file = path.startsWith('/') ? path : dir.filePath(path);

    RecordingFiles recordings;
    QStringList reports;
    recordings.setFailureHandler(
        [&](RecordingFiles::Slot failed, const QString& failedPath, const QString& why) {
            QCOMPARE(int(failed), slot);
            reports << failedPath + " | " + why;
        });
    recordings.switchRecording(RecordingFiles::Slot(slot), true, file, true);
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
    recordings.switchRecording(RecordingFiles::Main, true, path, true);
    AhrsData record;
    record.time_us = 5000;
    recordings.writeRow(record);
    QCOMPARE(contents(path), ahrsRowHeader() + ahrsRow(record));
    recordings.writeRaw("raw");
    QCOMPARE(contents(path), ahrsRowHeader() + ahrsRow(record) + "raw");
}

QTEST_GUILESS_MAIN(TestRecordingFiles)
#include "tst_recordingfiles.moc"
