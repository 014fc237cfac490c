/*
 * Tests DisplayRecord, which keeps a list of display names in a JSON file under the "display" key.
 * writeDisplay replaces the list with a single name and writes indented JSON. readDisplayList
 * returns only the non-empty strings, and returns an empty list for any file it cannot use. The
 * shared instance() takes its file location from SettingManager's base directory.
 */
#include "core/displayrecord.h"
#include "core/settingmanager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestDisplayRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writeReplacesWithOneIndentedEntry();
    void readTakesNonEmptyStrings_data();
    void readTakesNonEmptyStrings();
    void processRecordLivesBesideConfigIni();
};

void TestDisplayRecord::writeReplacesWithOneIndentedEntry() {
    QTemporaryDir dir;
    const QString path = dir.path() + "/display.json";
    DisplayRecord record(path);
    // A missing file reads as an empty list.
    QCOMPARE(record.readDisplayList(), QStringList());

    record.writeDisplay("Imu33DataWidget");
    record.writeDisplay("AHRSDataWidget");

    // Each write replaces the whole list, so the earlier name is gone.
    QCOMPARE(record.readDisplayList(), QStringList{"AHRSDataWidget"});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The JSON is indented by four spaces per level and ends with a newline.
    QCOMPARE(file.readAll(), QByteArray("{\n"
                                        "    \"display\": [\n"
                                        "        \"AHRSDataWidget\"\n"
                                        "    ]\n"
                                        "}\n"));
}

void TestDisplayRecord::readTakesNonEmptyStrings_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");
    // Any file that is not a JSON object with a display array yields an empty list.
    QTest::newRow("not JSON") << QByteArray("{\"display\": [\"AHRSDataWidget\"") << QStringList();
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("top level array") << QByteArray("[\"AHRSDataWidget\"]") << QStringList();
    QTest::newRow("display not an array") << QByteArray("{\"display\": \"AHRSDataWidget\"}") << QStringList();
    QTest::newRow("no display member") << QByteArray("{\"pages\": [\"AHRSDataWidget\"]}") << QStringList();
    // Only non-empty strings are kept; the empty string, the number and null are dropped.
    QTest::newRow("mixed entries") << QByteArray("{\"display\": [\"A\", \"\", 3, null, \"B\"]}")
                                   << QStringList{"A", "B"};
}

void TestDisplayRecord::readTakesNonEmptyStrings() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString path = dir.path() + "/display.json";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QCOMPARE(DisplayRecord(path).readDisplayList(), expected);
}

void TestDisplayRecord::processRecordLivesBesideConfigIni() {
    QTemporaryDir base;
    // instance() writes below this base directory, into config/display.json.
    SettingManager::setInstanceBaseDir(base.path());
    DisplayRecord::instance().writeDisplay("PeopleNavMainWidget");
    // Writing through the instance also leaves config/update/update.vbs present, as checked here.
    QVERIFY(QFile::exists(base.path() + "/config/update/update.vbs"));
    QCOMPARE(DisplayRecord(base.path() + "/config/display.json").readDisplayList(),
             QStringList{"PeopleNavMainWidget"});
}

QTEST_GUILESS_MAIN(TestDisplayRecord)
#include "tst_displayrecord.moc"
