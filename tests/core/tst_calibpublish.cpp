/*
 * Checks how calibration-publish payloads become ArrayImuI2cPayloadCalibPublish records.
 * calibPublishCount turns a payload length into a block count. calibPublishFromPayload copies
 * fixed payload spans to fixed record offsets, fills whatever the payload does not reach with
 * zeros, and keeps at most kMaxValues values. calibPayload builds the payload. fromArray and
 * recordBytes let each test compare raw record bytes against slices of that payload.
 */
#include "core/calibpublish.h"

#include <QtEndian>
#include <QtTest>

namespace {

// A payload with `count` blocks whose bytes all differ from their neighbours, and value k = 1000 + k.
QByteArray calibPayload(int count) {
    // The length is 8 + 258 * count: an 8-byte header, 256 bytes per block, then one 2-byte value
    // per block at the end. For count 2 that is 524 bytes, with the values at 520 and 522.
    QByteArray payload(8 + 258 * count, '\0');
    // i % 251 never gives two equal neighbouring bytes, so a span copied from an offset one byte
    // off would not match its payload slice.
    for (int i = 0; i < 8 + 256 * count; ++i)
        payload[i] = char(i % 251);
    for (int k = 0; k < count; ++k)
        qToBigEndian<quint16>(quint16(1000 + k), payload.data() + 8 + 256 * count + 2 * k);
    return payload;
}

ArrayImuI2cPayloadCalibPublish fromArray(const QByteArray& payload) {
    return calibPublishFromPayload(reinterpret_cast<const quint8*>(payload.constData()),
                                   quint32(payload.size()));
}

// Gives the raw record bytes at a byte offset, so field placement is checked by layout rather than
// by field names.
QByteArray recordBytes(const ArrayImuI2cPayloadCalibPublish& record, int offset, int size) {
    return QByteArray(reinterpret_cast<const char*>(&record) + offset, size);
}

} // namespace

class TestCalibPublish : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void count_data();
    void count();
    void fortyBlocksKeep32Values();
    void fieldsLandInPlace();
    void shortPayloadReadsNothingBeyondItsEnd();
};

void TestCalibPublish::count_data() {
    QTest::addColumn<quint32>("length");
    QTest::addColumn<quint32>("count");
    QTest::newRow("shorter than the header") << 4u << 0u;
    QTest::newRow("header only") << 8u << 0u;
    // 265 = 8 + 257, and a block needs 258 bytes (256 plus its value), so one byte short gives 0
    // blocks.
    QTest::newRow("one block short of a value") << 265u << 0u;
    QTest::newRow("one block") << 266u << 1u;
    QTest::newRow("forty blocks") << quint32(8 + 258 * 40) << 40u;
    // (65535 - 8) / 258 = 253.98, rounded down to 253; 254 blocks would need 65540 bytes.
    QTest::newRow("largest frame") << 65535u << 253u;
}

void TestCalibPublish::count() {
    QFETCH(quint32, length);
    QFETCH(quint32, count);
    QCOMPARE(calibPublishCount(length), count);
}

void TestCalibPublish::fortyBlocksKeep32Values() {
    // The payload holds forty values after all forty blocks, but the record keeps only the first
    // kMaxValues of them, read from 8 + 256 * 40 onwards.
    const ArrayImuI2cPayloadCalibPublish record = fromArray(calibPayload(40));
    for (int k = 0; k < ArrayImuI2cPayloadCalibPublish::kMaxValues; ++k)
        QCOMPARE(quint16(record.values[k]), quint16(1000 + k));
}

void TestCalibPublish::fieldsLandInPlace() {
    const QByteArray payload = calibPayload(2);
    const ArrayImuI2cPayloadCalibPublish record = fromArray(payload);
    // Each span maps size payload bytes at payloadOffset to recordOffset. For example, payload
    // 152..167 lands at record 40..55. With count 2 every span lies inside the header and the
    // first block.
    const struct {
        int payloadOffset, size, recordOffset;
    } spans[] = {{8, 20, 8},    {28, 12, 28}, {152, 16, 40}, {168, 5, 56},  {176, 4, 64},
                 {180, 10, 68}, {194, 2, 82}, {196, 4, 84},  {216, 40, 104}};
    for (const auto& span : spans)
        QCOMPARE(recordBytes(record, span.recordOffset, span.size),
                 payload.mid(span.payloadOffset, span.size));
    // Record bytes the payload does not fill stay zero.
    QCOMPARE(recordBytes(record, 0, 8), QByteArray(8, '\0'));
    // These are the gaps between copied spans: 61..63 after the 5-byte span at 56, 78..81 after
    // the span at 68, and 88..103 before the span at 104.
    QCOMPARE(recordBytes(record, 61, 3), QByteArray(3, '\0'));
    QCOMPARE(recordBytes(record, 78, 4), QByteArray(4, '\0'));
    QCOMPARE(recordBytes(record, 88, 16), QByteArray(16, '\0'));
    QCOMPARE(quint16(record.values[0]), quint16(1000));
    QCOMPARE(quint16(record.values[1]), quint16(1001));
    // Only two blocks exist, so value index 2 stays zero.
    QCOMPARE(quint16(record.values[2]), quint16(0));
}

// A payload shorter than the fixed fields: the record takes what is there and zeros for the rest,
// never bytes from behind the payload.
void TestCalibPublish::shortPayloadReadsNothingBeyondItsEnd() {
    // Bytes past the 200 passed in are 0xEE, so any read beyond the stated length would show up as
    // 0xEE in the record.
    QByteArray buffer(300, char(0xEE));
    for (int i = 0; i < 200; ++i)
        buffer[i] = char(i);
    const ArrayImuI2cPayloadCalibPublish record =
        calibPublishFromPayload(reinterpret_cast<const quint8*>(buffer.constData()), 200);
    // 196..199 is the last span that fits within 200 bytes, and it is still copied whole.
    QCOMPARE(recordBytes(record, 84, 4), buffer.mid(196, 4));
    // Payload 216..255 lies past the end, so its record bytes stay zero.
    QCOMPARE(recordBytes(record, 104, 40), QByteArray(40, '\0'));
    // (200 - 8) / 258 gives 0 blocks, so no value is read.
    QCOMPARE(quint16(record.values[0]), quint16(0));
}

QTEST_APPLESS_MAIN(TestCalibPublish)
#include "tst_calibpublish.moc"
