/*
 * Tests reading an AT command file: objectFromBytes parses bytes into a JSON object and reports
 * through a flag whether an object was read, and listsFromObject takes the commands, descriptions
 * and row count from that object. Anything other than a top-level object counts as not read and
 * yields empty lists.
 */
#include "core/atcommandfile.h"

#include <QTextCodec>
#include <QtTest>

class TestAtCommandFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsLists_data();
    void readsLists();
};

void TestAtCommandFile::readsLists_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isObject");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<int>("rows");
    // GBK bytes are not valid UTF-8, so the first row checks that the reader accepts this
    // encoding.
    QTextCodec* gbk = QTextCodec::codecForName("gbk");
    QTest::newRow("GBK text") << gbk->fromUnicode(QStringLiteral(
                                     "{\"commands\": [\"AT+PDRRESET\"], \"descriptions\": [\"重新开始\"]}"))
                              << true << QStringList{"AT+PDRRESET"} << QStringList{QStringLiteral("重新开始")}
                              << 1;
    // Non-string commands are dropped, while a non-string description becomes an empty string;
    // rows is 3, the length of the commands array, even though only one command is a string.
    QTest::newRow("entries that are no strings")
        << QByteArray(R"({"commands": ["AT", 5, null], "descriptions": [true, "d"]})") << true
        << QStringList{"AT"} << QStringList{"", "d"} << 3;
    QTest::newRow("arrays missing") << QByteArray("{}") << true << QStringList() << QStringList() << 0;
    QTest::newRow("top level array") << QByteArray(R"(["AT"])") << false << QStringList() << QStringList()
                                     << 0;
    QTest::newRow("broken JSON") << QByteArray(R"({"commands": ["AT")") << false << QStringList()
                                 << QStringList() << 0;
    QTest::newRow("no bytes") << QByteArray() << false << QStringList() << QStringList() << 0;
}

void TestAtCommandFile::readsLists() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isObject);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, descriptions);
    QFETCH(int, rows);
    // The flag starts as the opposite of the expected value, so the comparison fails unless
    // objectFromBytes writes it.
    bool readObject = !isObject;
    const atcommandfile::CommandLists lists =
        atcommandfile::listsFromObject(atcommandfile::objectFromBytes(bytes, &readObject));
    QCOMPARE(readObject, isObject);
    QCOMPARE(lists.commands, commands);
    QCOMPARE(lists.descriptions, descriptions);
    QCOMPARE(lists.rows, rows);
}

QTEST_GUILESS_MAIN(TestAtCommandFile)
#include "tst_atcommandfile.moc"
