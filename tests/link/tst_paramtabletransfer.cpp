// The parameter table's own arithmetic: the CRC over the parameters and the table a write sends.

#include "core/crc.h"
#include "link/paramtabletransfer.h"

#include <QtEndian>
#include <QtTest>
#include <cstring>

using ParamValues = QMap<int, float>;

namespace {

// The float's bits are copied with memcpy rather than a pointer cast. This lets the CRC entry be
// compared bit for bit, which a float comparison could not do, for example when the pattern is a
// NaN.
quint32 bitsOf(float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Every parameter index below kCrcEntry gets i + 0.25, e.g. index 7 holds 7.25; the CRC entry
// itself is left out.
QMap<int, float> fullTable() {
    QMap<int, float> values;
    for (int i = 0; i < ParamTableTransfer::kCrcEntry; ++i)
        values.insert(i, float(i) + 0.25f);
    return values;
}

} // namespace

class TestParamTableTransfer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void crcCoversParametersAsLittleEndianBytes_data();
    void crcCoversParametersAsLittleEndianBytes();
    void writeTableFillsGapsAndComputesTheCrc_data();
    void writeTableFillsGapsAndComputesTheCrc();
};

void TestParamTableTransfer::crcCoversParametersAsLittleEndianBytes_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<float>("value");
    QTest::newRow("all zero") << -1 << 0.0f;
    QTest::newRow("first parameter") << 0 << 1.0f;
    QTest::newRow("last parameter") << 125 << -2.5f;
}

void TestParamTableTransfer::crcCoversParametersAsLittleEndianBytes() {
    QFETCH(int, index);
    QFETCH(float, value);
    ParamTableTransfer::Entries entries{};
    // Each parameter occupies 4 little-endian bytes. With index 125 as the last parameter, the
    // buffer is 126 × 4 = 504 bytes, and index 125 starts at offset 500.
    QByteArray bytes(4 * ParamTableTransfer::kCrcEntry, '\0');
    if (index >= 0) {
        entries[index] = value;
        qToLittleEndian(bitsOf(value), bytes.data() + 4 * index);
    }
    // The expected CRC is built independently: crc32Update seeded with 1 over the whole byte
    // buffer. Row "all zero" (index -1) hashes 504 zero bytes.
    const quint32 expected =
        crc32Update(1, reinterpret_cast<const quint8*>(bytes.constData()), quint32(bytes.size()));
    QCOMPARE(ParamTableTransfer::parametersCrc(entries), expected);

    // The CRC entry itself is not covered.
    entries[ParamTableTransfer::kCrcEntry] = 7.0f;
    QCOMPARE(ParamTableTransfer::parametersCrc(entries), expected);
}

void TestParamTableTransfer::writeTableFillsGapsAndComputesTheCrc_data() {
    QTest::addColumn<ParamValues>("values");
    QTest::newRow("full table") << fullTable();
    QMap<int, float> gap = fullTable();
    gap.remove(7);
    QTest::newRow("missing entry") << gap;
    QMap<int, float> extra = fullTable();
    extra.insert(126, 1.0f); // the CRC entry is always computed
    extra.insert(127, 3.0f); // beyond the table
    QTest::newRow("CRC entry and beyond given") << extra;
    QTest::newRow("empty") << QMap<int, float>{};
}

// Every parameter missing from values must be written as 0.0f. Index 127 and any given value for
// the CRC entry are ignored.
void TestParamTableTransfer::writeTableFillsGapsAndComputesTheCrc() {
    QFETCH(ParamValues, values);
    const ParamTableTransfer::Entries entries = ParamTableTransfer::entriesToWrite(values);
    for (int i = 0; i < ParamTableTransfer::kCrcEntry; ++i)
        QCOMPARE(entries[i], values.value(i, 0.0f));
    // The CRC entry holds a float whose bit pattern equals the CRC of the written parameters.
    QCOMPARE(bitsOf(entries[ParamTableTransfer::kCrcEntry]), ParamTableTransfer::parametersCrc(entries));
}

QTEST_GUILESS_MAIN(TestParamTableTransfer)
#include "tst_paramtabletransfer.moc"
