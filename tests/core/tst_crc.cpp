/*
 * Checks crc32Update and crc8 against fixed results, and checks crc32Update against a bit-by-bit
 * CRC-32 over many lengths, alignments and starting values. It also checks that feeding data in
 * pieces gives the same result as feeding it whole.
 */
#include "core/crc.h"

#include <QtTest>

class TestCrc : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checkValues();
    void anyLengthAndAlignmentMatchesBitwise();
};

void TestCrc::checkValues() {
    const quint8 abc[] = {'a', 'b', 'c'};
    // Both argument orders give the same result for a running value of 1, and a zero-length update
    // returns the running value unchanged.
    QCOMPARE(crc32Update(1u, abc, 3), 0xCBA7F2E7u);
    QCOMPARE(crc32Update(abc, 3, 1u), 0xCBA7F2E7u);
    QCOMPARE(crc32Update(0x1234u, abc, 0), 0x1234u);
    QCOMPARE(crc8(abc, 3), quint16(0x5F));
}

// The checksum one bit at a time, straight from the polynomial.
static quint32 bitwiseCrc32(quint32 crc, const quint8* data, size_t count) {
    // Uses the reflected polynomial 0xEDB88320 with no inversion at the start or end, so
    // crc32Update is compared as a raw running value.
    for (size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (0xEDB88320u ^ (crc >> 1)) : (crc >> 1);
    }
    return crc;
}

// Every length around the eight-byte steps, at every alignment, from several running values,
// and a long run fed whole and in uneven pieces.
void TestCrc::anyLengthAndAlignmentMatchesBitwise() {
    QByteArray bytes(4096 + 16, '\0');
    quint32 state = 12345;
    for (char& b : bytes) {
        // A fixed-seed linear congruential generator, taking the top byte of each state, gives the
        // same bytes on every run.
        state = state * 1103515245u + 12345u;
        b = char(state >> 24);
    }
    const auto* data = reinterpret_cast<const quint8*>(bytes.constData());
    for (const quint32 start : {1u, 0u, 0xFFFFFFFFu, 0x89ABCDEFu}) {
        // Offsets 0..7 with lengths 0..40 place the data at every position relative to eight-byte
        // steps.
        for (quint32 offset = 0; offset < 8; ++offset) {
            for (quint32 count = 0; count <= 40; ++count)
                QCOMPARE(crc32Update(start, data + offset, count), bitwiseCrc32(start, data + offset, count));
        }
        const quint32 whole = crc32Update(start, data + 3, 4096);
        QCOMPARE(whole, bitwiseCrc32(start, data + 3, 4096));
        quint32 pieces = start;
        // Piece sizes cycle 1, 2, ..., 23, 1, ..., and std::min trims the last piece to the bytes
        // left.
        for (quint32 at = 0, piece = 1; at < 4096; at += piece, piece = piece % 23 + 1)
            pieces = crc32Update(pieces, data + 3 + at, std::min(piece, 4096 - at));
        QCOMPARE(pieces, whole);
    }
}

QTEST_APPLESS_MAIN(TestCrc)
#include "tst_crc.moc"
