// The bus-ID replies of a batch scan: which IDs a byte stream yields.

#include "core/busidreplyparser.h"

#include <QtTest>

using IdList = QList<quint32>;

class TestBusIdReplyParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void replyBytes();
    void idsFound_data();
    void idsFound();
};

void TestBusIdReplyParser::replyBytes() {
    // 0xBB + 0x65 + 0xCF + 0x01 + 0x02 + 0x03 + 0x04 = 0x1F9: the sum keeps the low byte.
    QCOMPARE(BusIdReplyParser::reply(0x01020304), QByteArray::fromHex("bb65cf01020304f9"));
}

void TestBusIdReplyParser::idsFound_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<IdList>("ids");
    const QByteArray r12 = BusIdReplyParser::reply(12);
    const QByteArray r7 = BusIdReplyParser::reply(0x7F000001);
    QByteArray badSum = BusIdReplyParser::reply(13);
    // Changes the last byte, the checksum, so the reply no longer adds up.
    badSum[7] = char(badSum[7] + 1);
    QTest::newRow("one reply") << r12 << IdList{12};
    // The reply carries the ID high byte first, as the replyBytes check shows, so all four bytes
    // must come back in that order.
    QTest::newRow("all four ID bytes") << r7 << IdList{0x7F000001};
    QTest::newRow("back to back") << r12 + r7 << IdList{12, 0x7F000001};
    QTest::newRow("wrong sum dropped, next kept") << badSum + r12 << IdList{12};
    QTest::newRow("frame bytes around")
        << QByteArray::fromHex("55aa6400080010") + r12 + QByteArray("\x55\xaa", 2) << IdList{12};
    QTest::newRow("broken header restarts on 0xBB")
        << QByteArray::fromHex("bb65bb") + r12.mid(1) << IdList{12};
    // Seven of the eight bytes are not enough to yield an ID.
    QTest::newRow("cut short") << r12.left(7) << IdList{};
}

void TestBusIdReplyParser::idsFound() {
    QFETCH(QByteArray, stream);
    QFETCH(IdList, ids);
    BusIdReplyParser parser;
    IdList found;
    for (const char byte : stream) {
        // feed returns an ID only at the byte that completes a reply whose sum is correct.
        if (const auto id = parser.feed(quint8(byte)))
            found.append(*id);
    }
    QCOMPARE(found, ids);
}

QTEST_APPLESS_MAIN(TestBusIdReplyParser)
#include "tst_busidreplyparser.moc"
