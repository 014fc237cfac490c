/*
 * Tests boardCodeText: values below 30 print as decimal; larger values are read byte by byte from
 * the lowest, where letters print as themselves, byte values 0 to 9 print as digits, and every
 * other byte, including the ASCII digits 0x30 and 0x31, is dropped.
 */
#include "core/boardcode.h"

#include <QtTest>

class TestBoardCode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void code_data();
    void code();
};

void TestBoardCode::code_data() {
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0u << "0";
    QTest::newRow("below 30 is decimal") << 29u << "29";
    QTest::newRow("last byte first") << 0x44434241u << "ABCD";
    QTest::newRow("numbers 0..9 are digits") << 0x0201615Au << "Za12";
    QTest::newRow("other values give nothing") << 0x3130FF41u << "A";
    QTest::newRow("10 and 11 give nothing") << 0x0A7A0B5Au << "Zz";
    QTest::newRow("high zero bytes are digits") << 0x00004241u << "AB00";
}

void TestBoardCode::code() {
    QFETCH(quint32, value);
    QFETCH(QString, text);
    QCOMPARE(boardCodeText(value), text);
}

QTEST_APPLESS_MAIN(TestBoardCode)
#include "tst_boardcode.moc"
