/*
 * Checks that recordFromBytes fills a record straight from a payload's bytes. Each field takes the
 * bytes at its offset, bytes past the record's size are dropped, and fields a short payload does
 * not reach stay zero. numbered() makes byte i hold i + 1, so a multi-byte field's expected value,
 * read little-endian, spells out its offsets. fromArray passes a QByteArray as the pointer and
 * length the function takes.
 */
#include "core/payloadrecords.h"

#include <QtEndian>
#include <QtTest>

namespace {

QByteArray numbered(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i + 1);
    return bytes;
}

template <typename Record> Record fromArray(const QByteArray& bytes) {
    return recordFromBytes<Record>(reinterpret_cast<const quint8*>(bytes.constData()), quint32(bytes.size()));
}

} // namespace

class TestPayloadRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ahrsDataTakesFirst44Bytes();
    void shortPayloadLeavesRestZero();
    void versionFields();
};

void TestPayloadRecords::ahrsDataTakesFirst44Bytes() {
    // The payload is fifty bytes of 0x7F against a 44-byte record. Comparing the record's raw
    // bytes with the first 44 bytes shows that the six extra bytes are ignored and that the record
    // has no padding.
    QByteArray payload(50, char(0x7F));
    const quint32 time = qToLittleEndian<quint32>(123456u);
    const float pitch = 12.5f, temperature = -3.25f;
    payload.replace(0, 4, reinterpret_cast<const char*>(&time), 4);
    payload.replace(4, 4, reinterpret_cast<const char*>(&pitch), 4);
    payload.replace(40, 4, reinterpret_cast<const char*>(&temperature), 4);

    const AhrsData record = fromArray<AhrsData>(payload);
    QCOMPARE(record.time_us, 123456u);
    QCOMPARE(record.pitch, pitch);
    QCOMPARE(record.Temperature, temperature);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&record), sizeof record), payload.left(44));
}

void TestPayloadRecords::shortPayloadLeavesRestZero() {
    // Six bytes reach only firmwareVersion (bytes 1..4 give 0x04030201) and hardwareVersion
    // (0x0605), so the later fields must read zero.
    const VersionPayload record = fromArray<VersionPayload>(numbered(6));
    QCOMPARE(record.firmwareVersion, 0x04030201u);
    QCOMPARE(record.hardwareVersion, 0x0605u);
    QCOMPARE(record.baseBoardVersion, quint16(0));
    QCOMPARE(record.calibSectorFault, quint8(0));
}

void TestPayloadRecords::versionFields() {
    // Byte i of the payload holds i + 1, so each field shows its own offset.
    const VersionPayload record = fromArray<VersionPayload>(numbered(90));
    // Worked offsets: baseBoardVersion sits at 8, serialNumber at 10..21, boardCode at 22..25,
    // master at 30, the two sector flags at 32 and 33, and rest starts at 34, so rest[43] is byte
    // 77.
    QCOMPARE(record.baseBoardVersion, quint16(0x0A09));
    QCOMPARE(record.serialNumber[0], quint8(11));
    QCOMPARE(record.serialNumber[11], quint8(22));
    QCOMPARE(record.boardCode, 0x1A191817u);
    QCOMPARE(record.master, quint8(31));
    QCOMPARE(record.configSectorFault, quint8(33));
    QCOMPARE(record.calibSectorFault, quint8(34));
    QCOMPARE(record.rest[43], quint8(78));
}

QTEST_APPLESS_MAIN(TestPayloadRecords)
#include "tst_payloadrecords.moc"
