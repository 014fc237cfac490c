/*
 * Feeds CAN messages to CanDataAssembler and checks the AhrsData record it keeps across messages.
 * IDs 101 to 104 each carry two floats, and 105 carries accZ, the temperature in hundredths and an
 * index, and completes a set. IDs 370, 374 and 378 carry raw int16 triples that are scaled into
 * acceleration, angles and gyro rates, and their flag bytes build a status word stored in time_us;
 * 378 completes that set. Fields a message does not carry keep their earlier values, and unknown
 * IDs are ignored.
 */
#include "core/candata.h"

#include <QtEndian>
#include <QtTest>

namespace {

// LEN defaults to the data size but can be set apart from it, to test how the assembler treats
// LEN. DATA receives at most 8 bytes.
TPCANMsg message(quint32 id, const QByteArray& data, int length = -1) {
    TPCANMsg msg;
    msg.ID = id;
    msg.LEN = quint8(length < 0 ? data.size() : length);
    std::memcpy(msg.DATA, data.constData(), size_t(qMin(data.size(), 8)));
    return msg;
}

// Two floats in host byte order, as messages 101 to 104 carry them.
QByteArray twoFloats(float a, float b) {
    QByteArray data(8, '\0');
    std::memcpy(data.data(), &a, 4);
    std::memcpy(data.data() + 4, &b, 4);
    return data;
}

// Message 105 layout: the accZ float at byte 0, the temperature in hundredths as a little-endian
// int16 at byte 4, and the index as a little-endian uint16 at byte 6.
QByteArray message105(float accZ, qint16 temperature100, quint16 index) {
    QByteArray data(8, '\0');
    std::memcpy(data.data(), &accZ, 4);
    qToLittleEndian<qint16>(temperature100, data.data() + 4);
    qToLittleEndian<quint16>(index, data.data() + 6);
    return data;
}

// Raw messages 370, 374 and 378: three little-endian int16 values at bytes 0..5 and a flag byte at
// byte 6.
QByteArray rawTriple(qint16 x, qint16 y, qint16 z, quint8 flags) {
    QByteArray data(8, '\0');
    qToLittleEndian<qint16>(x, data.data());
    qToLittleEndian<qint16>(y, data.data() + 2);
    qToLittleEndian<qint16>(z, data.data() + 4);
    data[6] = char(flags);
    return data;
}

using Outcome = CanDataAssembler::Outcome;

} // namespace

class TestCanData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void floatSet();
    void message105KeepsEarlierFields();
    void rawSetScaled();
    void statusWord_data();
    void statusWord();
    void dataLength();
    void otherIdsIgnored();
};

void TestCanData::floatSet() {
    CanDataAssembler assembler;
    // Each of 101 to 104 only stores its pair. 105 completes the set and reports the index taken
    // from its bytes 6..7.
    QCOMPARE(assembler.take(message(101, twoFloats(1.5f, -2.5f))).outcome, Outcome::Stored);
    assembler.take(message(102, twoFloats(90.25f, 0.125f)));
    assembler.take(message(103, twoFloats(-0.5f, 3.0f)));
    assembler.take(message(104, twoFloats(0.01f, -9.8f)));
    const CanDataAssembler::Result result = assembler.take(message(105, message105(9.81f, -1234, 4321)));
    QCOMPARE(result.outcome, Outcome::Completed);
    QCOMPARE(result.index, quint16(4321));

    const AhrsData& r = assembler.record();
    QCOMPARE(r.roll, 1.5f);
    QCOMPARE(r.pitch, -2.5f);
    QCOMPARE(r.yaw, 90.25f);
    QCOMPARE(r.gyroX, 0.125f);
    QCOMPARE(r.gyroY, -0.5f);
    QCOMPARE(r.gyroZ, 3.0f);
    QCOMPARE(r.accX, 0.01f);
    QCOMPARE(r.accY, -9.8f);
    QCOMPARE(r.accZ, 9.81f);
    // -1234 hundredths reads back as -12.34.
    QCOMPARE(r.Temperature, float(-12.34));
}

// A second 105 completes again without 101..104 being resent. yaw was never sent, so it keeps the
// 0 of the fresh record.
void TestCanData::message105KeepsEarlierFields() {
    CanDataAssembler assembler;
    assembler.take(message(101, twoFloats(1.5f, -2.5f)));
    assembler.take(message(105, message105(1.0f, 2500, 1)));
    const CanDataAssembler::Result result = assembler.take(message(105, message105(2.0f, 2600, 2)));
    QCOMPARE(result.outcome, Outcome::Completed);
    QCOMPARE(result.index, quint16(2));
    QCOMPARE(assembler.record().roll, 1.5f);
    QCOMPARE(assembler.record().pitch, -2.5f);
    QCOMPARE(assembler.record().accZ, 2.0f);
    QCOMPARE(assembler.record().Temperature, 26.0f);
    QCOMPARE(assembler.record().yaw, 0.0f);
}

void TestCanData::rawSetScaled() {
    CanDataAssembler assembler;
    assembler.take(message(105, message105(0, 3000, 7))); // temperature is not part of the raw set
    // 370 fills accX, accY and accZ; 374 fills roll, pitch and yaw; 378 fills the gyros and
    // completes the set.
    QCOMPARE(assembler.take(message(370, rawTriple(1000, -2000, 32767, 0))).outcome, Outcome::Stored);
    QCOMPARE(assembler.take(message(374, rawTriple(-4500, 1234, 18000, 0))).outcome, Outcome::Stored);
    const CanDataAssembler::Result result = assembler.take(message(378, rawTriple(100, -1, -32768, 0)));
    QCOMPARE(result.outcome, Outcome::Completed);
    QCOMPARE(result.index, quint16(1));

    const AhrsData& r = assembler.record();
    // Acceleration is scaled by 0.000610352 per count, so 32767 gives about 20.0.
    QCOMPARE(r.accX, float(1000 * 0.000610352));
    QCOMPARE(r.accY, float(-2000 * 0.000610352));
    QCOMPARE(r.accZ, float(32767 * 0.000610352));
    // Angles are in hundredths, so -4500 gives -45.
    QCOMPARE(r.roll, float(-4500 * 0.01));
    QCOMPARE(r.pitch, float(1234 * 0.01));
    QCOMPARE(r.yaw, float(18000 * 0.01));
    // Gyro rates are scaled by 0.0192261 per count, so -32768 gives about -630.
    QCOMPARE(r.gyroX, float(100 * 0.0192261));
    QCOMPARE(r.gyroY, float(-1 * 0.0192261));
    QCOMPARE(r.gyroZ, float(-32768 * 0.0192261));
    // The temperature from the earlier 105 survives the raw set.
    QCOMPARE(r.Temperature, 30.0f);
    // time_us holds the status word built from the flag bytes, and all flags were 0.
    QCOMPARE(r.time_us, 0u);
}

void TestCanData::statusWord_data() {
    QTest::addColumn<quint8>("flags370");
    QTest::addColumn<quint8>("flags374");
    QTest::addColumn<quint8>("flags378");
    QTest::addColumn<quint32>("status");
    // Three bits from each flag byte make up a 9-bit status: 370 bits 6..4 go to status bits 2..0,
    // 378 bits 6..4 to bits 5..3, and 374 bits 7..5 to bits 8..6. For example, 374 flags 0xA0 set
    // bits 7 and 5, giving 0x100 | 0x040 = 0x140.
    QTest::newRow("378 bit 5 -> status bit 4") << quint8(0) << quint8(0) << quint8(0x20) << 0x010u;
    QTest::newRow("378 bit 6 -> status bit 5") << quint8(0) << quint8(0) << quint8(0x40) << 0x020u;
    QTest::newRow("378 bit 4 -> status bit 3") << quint8(0) << quint8(0) << quint8(0x10) << 0x008u;
    QTest::newRow("374 bits 7..5 -> status bits 8..6") << quint8(0) << quint8(0xA0) << quint8(0) << 0x140u;
    QTest::newRow("370 bits 6..4 -> status bits 2..0") << quint8(0x50) << quint8(0) << quint8(0) << 0x005u;
    // 0x8F and 0x1F have none of bits 6..4 (or 7..5 for 374) set, so the status stays 0.
    QTest::newRow("other flag bits ignored") << quint8(0x8F) << quint8(0x1F) << quint8(0x8F) << 0x000u;
    QTest::newRow("all set") << quint8(0xFF) << quint8(0xFF) << quint8(0xFF) << 0x1FFu;
}

void TestCanData::statusWord() {
    QFETCH(quint8, flags370);
    QFETCH(quint8, flags374);
    QFETCH(quint8, flags378);
    QFETCH(quint32, status);
    CanDataAssembler assembler;
    assembler.take(message(370, rawTriple(0, 0, 0, flags370)));
    assembler.take(message(374, rawTriple(0, 0, 0, flags374)));
    assembler.take(message(378, rawTriple(0, 0, 0, flags378)));
    QCOMPARE(assembler.record().time_us, status);
}

void TestCanData::dataLength() {
    CanDataAssembler assembler;
    // Four data bytes: the second float reads as 0, whatever the record holds in DATA beyond them.
    TPCANMsg shortMessage = message(101, twoFloats(1.5f, 7.0f), 4);
    assembler.take(shortMessage);
    QCOMPARE(assembler.record().roll, 1.5f);
    QCOMPARE(assembler.record().pitch, 0.0f);
    // A length above 8 still reads the 8 data bytes.
    assembler.take(message(101, twoFloats(2.5f, 3.5f), 15));
    QCOMPARE(assembler.record().roll, 2.5f);
    QCOMPARE(assembler.record().pitch, 3.5f);
    // 378 with only 6 bytes has no flag byte: status 0.
    assembler.take(message(378, rawTriple(0, 0, 0, 0x70), 6));
    QCOMPARE(assembler.record().time_us, 0u);
}

void TestCanData::otherIdsIgnored() {
    CanDataAssembler assembler;
    assembler.take(message(101, twoFloats(1.5f, -2.5f)));
    // IDs next to handled ones (100, 106, 371) and unrelated ones all report Ignored and leave the
    // record untouched.
    for (quint32 id : {200u, 100u, 106u, 371u, 0x7FFu}) {
        QCOMPARE(assembler.take(message(id, twoFloats(9.0f, 9.0f))).outcome, Outcome::Ignored);
    }
    QCOMPARE(assembler.record().roll, 1.5f);
    QCOMPARE(assembler.record().pitch, -2.5f);
}

QTEST_APPLESS_MAIN(TestCanData)
#include "tst_candata.moc"
