// The serial assistant's receive buffer: blocks, counters and the block limit of the view.

#include "pages/assistant/receivebuffer.h"

#include <QtTest>

class TestReceiveBuffer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void the301stBlockClearsTheView();
    void countersAndPendingBytes();
};

// Fills the view to exactly kMaxBlocks blocks, and none of those blocks asks for a clear. The next
// block comes back with clearView set, and the count falls to 0.
void TestReceiveBuffer::the301stBlockClearsTheView() {
    ReceiveBuffer buffer;
    const QDateTime now = QDateTime::currentDateTime();
    for (int block = 1; block <= ReceiveBuffer::kMaxBlocks; ++block) {
        buffer.append("x");
        QVERIFY(!buffer.takeBlock(false, false, now).clearView);
        QCOMPARE(int(buffer.blockCount()), block);
    }
    buffer.append("y");
    // The block that overflows still carries its own text, "y". Only the counter restarts, so "z"
    // after it counts as block 1 without another clear.
    const ReceiveBuffer::Block last = buffer.takeBlock(false, false, now);
    QCOMPARE(last.text, QString("y")); // appended first, then cleared with the rest
    QVERIFY(last.clearView);
    QCOMPARE(buffer.blockCount(), quint16(0));
    buffer.append("z");
    QVERIFY(!buffer.takeBlock(false, false, now).clearView);
    QCOMPARE(buffer.blockCount(), quint16(1));
}

// append adds to total() at once: 4 + 2 = 6 bytes. takeBlock drains the pending bytes but leaves
// the total alone. clearPending drops "A" while the total stays 7. Only resetTotal zeroes it.
void TestReceiveBuffer::countersAndPendingBytes() {
    ReceiveBuffer buffer;
    buffer.append(QByteArray("\x55\xAA\x00\x01", 4));
    buffer.append("OK");
    QCOMPARE(buffer.total(), 6u);
    const QDateTime time(QDate(2024, 5, 6), QTime(7, 8, 9, 10));
    // With hex and time both on, every pending byte becomes two upper-case digits separated by
    // spaces, so "OK" shows as 4F 4B. A line with the time to the millisecond comes before them.
    QCOMPARE(buffer.takeBlock(true, true, time).text,
             QString("[2024-05-06 07:08:09.010]# RECV HEX >\n55 AA 00 01 4F 4B"));
    QVERIFY(buffer.pending().isEmpty());
    QCOMPARE(buffer.total(), 6u);
    buffer.append("A");
    buffer.clearPending();
    QVERIFY(buffer.pending().isEmpty());
    QCOMPARE(buffer.total(), 7u);
    buffer.resetTotal();
    QCOMPARE(buffer.total(), 0u);
}

QTEST_GUILESS_MAIN(TestReceiveBuffer)
#include "tst_receivebuffer.moc"
