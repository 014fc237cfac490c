/*
 * Checks the byte layout of each frame the host builds, and how a frame is cut into CAN pieces.
 * Long commands and acknowledges end in a CRC. The bootloader command and the user config end in a
 * plain byte sum, stored as a little-endian 32-bit word. One long command is fed to a FrameParser
 * set to the host sync, to show where the module finds its fields.
 */
#include "core/crc.h"
#include "core/frameparser.h"
#include "core/frames.h"

#include <QtTest>

class TestFrames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionRequest();
    void longCommandFields();
    void acknowledge();
    void bootloaderCommand();
    void userConfig();
    void canCut_data();
    void canCut();
};

void TestFrames::versionRequest() {
    // The bytes are 55 AA, id 1, length 24, then 24 zero parameter bytes and four CRC bytes, 34
    // bytes in all.
    const QByteArray expected =
        QByteArray::fromHex("55AA01001800") + QByteArray(24, '\0') + QByteArray::fromHex("BDDB3134");
    QCOMPARE(frames::buildLongCommand(1, 0, 0, 0, 0, 0, 0), expected);
}

// What the module sees: its own parser (sync 55 AA) takes the frame and finds the fields in place.
void TestFrames::longCommandFields() {
    const QByteArray frame = frames::buildLongCommand(14, 1.5f, -2.0f, 21, 0xABCD, 0xFFFFFFFF, 7);
    QCOMPARE(frame.size(), frames::kLongCommandSize);
    FrameParser module(frames::kHostSync1, frames::kHostSync2);
    QList<FrameParser::Result> results;
    module.feed(reinterpret_cast<const quint8*>(frame.constData()), frame.size(),
                [&](FrameParser::Result result) { results.append(result); });
    QCOMPARE(results, QList<FrameParser::Result>{FrameParser::FrameReady});
    QCOMPARE(module.id(), quint16(14));
    QCOMPARE(module.length(), 24u);
    // These are 1.5f, -2.0f, 21, 0xABCD, 0xFFFFFFFF and 7, each as four little-endian bytes.
    const QByteArray params = QByteArray::fromHex("0000C03F000000C015000000CDAB0000FFFFFFFF07000000");
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(module.payload()), 24), params);
}

void TestFrames::acknowledge() {
    const QByteArray frame = frames::buildAck(30013, 30004, 7);
    QCOMPARE(frame.size(), frames::kAckSize);
    // Id 30013 is 3D 75, the length is 4, then come 30004 and 7 as 16-bit values. The CRC covers
    // these 10 bytes, starting from 1.
    QCOMPARE(frame.left(10), QByteArray::fromHex("55AA3D75040034750700"));
    const quint32 crc = crc32Update(1, reinterpret_cast<const quint8*>(frame.constData()), 10);
    QCOMPARE(qFromLittleEndian<quint32>(frame.constData() + 10), crc);
}

void TestFrames::bootloaderCommand() {
    const QByteArray frame = frames::buildBootloaderCommand(0x1234, 1, 2, 3, 4, 5, 0xFFFF);
    // Only the low byte 34 of id 0x1234 is sent. The length 24 and six 32-bit values follow, and
    // 0xFFFF is widened to FF FF 00 00.
    const QByteArray expected = QByteArray::fromHex("55AA341800"
                                                    "01000000020000000300000004000000"
                                                    "05000000FFFF0000");
    QCOMPARE(frame.left(29), expected);
    // 0x55 + 0xAA + 0x34 + 0x18 + 1 + 2 + 3 + 4 + 5 + 0xFF + 0xFF
    QCOMPARE(qFromLittleEndian<quint32>(frame.constData() + 29), 856u);
    QCOMPARE(frame.size(), frames::kBootloaderCommandSize);
}

void TestFrames::userConfig() {
    const QByteArray frame = frames::buildUserConfig(7, 1.0f, -2, 9);
    // 1.0f is 00 00 80 3F, -2 is the 16-bit FE FF, and 9 is a single byte.
    QCOMPARE(frame.left(12), QByteArray::fromHex("55AA0707000000803FFEFF09"));
    // 0x55 + 0xAA + 7 + 7 + 0x80 + 0x3F + 0xFE + 0xFF + 9
    QCOMPARE(qFromLittleEndian<quint32>(frame.constData() + 12), 978u);
    QCOMPARE(frame.size(), frames::kUserConfigSize);
}

void TestFrames::canCut_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QList<int>>("sizes");
    // Pieces hold at most 8 bytes, with the remainder last. 34 bytes give four 8s and a 2, 14 give
    // 8 and 6, and the 16-byte device frame gives exactly two 8s with no empty piece.
    QTest::newRow("long command") << frames::buildLongCommand(1, 0, 0, 0, 0, 0, 0)
                                  << QList<int>{8, 8, 8, 8, 2};
    QTest::newRow("acknowledge") << frames::buildAck(30013, 30004, 1) << QList<int>{8, 6};
    QTest::newRow("multiple of 8") << frames::buildDeviceFrame(9, QByteArray(6, 'x')) << QList<int>{8, 8};
}

void TestFrames::canCut() {
    QFETCH(QByteArray, frame);
    QFETCH(QList<int>, sizes);
    const QVector<QByteArray> pieces = frames::cutForCan(frame);
    QList<int> actual;
    QByteArray joined;
    for (const QByteArray& piece : pieces) {
        actual.append(piece.size());
        joined += piece;
    }
    QCOMPARE(actual, sizes);
    // Joining the pieces must give back the frame unchanged, so no byte is dropped or reordered.
    QCOMPARE(joined, frame);
}

QTEST_APPLESS_MAIN(TestFrames)
#include "tst_frames.moc"
