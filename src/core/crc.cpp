/*
 * Builds the CRC tables at compile time and runs both checksums. CRC-32 uses slicing-by-8 over
 * whole eight-byte groups and the inline byte step for the tail; CRC-8 uses a single table.
 */
#include "crc.h"

#include <array>

namespace {

constexpr std::array<quint32, 256> makeCrc32Table() {
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

// kSlices[k][b]: the CRC of byte b followed by k zero bytes, so eight bytes are taken in one step
// of eight independent look-ups instead of eight dependent ones.
constexpr int kSliceCount = 8;
using SliceTables = std::array<std::array<quint32, 256>, kSliceCount>;

constexpr SliceTables makeSliceTables(const std::array<quint32, 256>& table) {
    SliceTables slices{};
    slices[0] = table;
    for (int k = 1; k < kSliceCount; ++k) {
        for (size_t b = 0; b < 256; ++b) {
            const quint32 previous = slices[size_t(k - 1)][b];
            // Appending one zero byte to entry k-1: its low byte indexes the base table and the
            // rest shifts down. This is the single-byte update with input 0.
            slices[size_t(k)][b] = table[previous & 0xFF] ^ (previous >> 8);
        }
    }
    return slices;
}

constexpr std::array<quint8, 256> makeCrc8Table() {
    std::array<quint8, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint8 c = quint8(i);
        for (int k = 0; k < 8; ++k)
            c = (c & 0x80) ? quint8((c << 1) ^ 0x07) : quint8(c << 1);
        table[i] = c;
    }
    return table;
}

constexpr auto kCrc8Table = makeCrc8Table();
constexpr SliceTables kSlices = makeSliceTables(makeCrc32Table());

quint32 littleEndianWord(const quint8* p) {
    // Assembled from single bytes, so the result does not depend on the host's byte order or on
    // alignment.
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

} // namespace

// Built at compile time: constant-initialised, so usable before any static constructor runs.
const std::array<quint32, 256> crcdetail::kCrc32Table = makeCrc32Table();

quint32 crc32Update(quint32 crc, const quint8* data, quint32 count) {
    for (; count >= 8; data += 8, count -= 8) {
        // Only the first four bytes mix with the running CRC. The first byte is followed by seven
        // more, hence kSlices[7]; the last byte is followed by none, hence kSlices[0].
        const quint32 low = crc ^ littleEndianWord(data);
        const quint32 high = littleEndianWord(data + 4);
        crc = kSlices[7][low & 0xFF] ^ kSlices[6][(low >> 8) & 0xFF] ^ kSlices[5][(low >> 16) & 0xFF] ^
              kSlices[4][low >> 24] ^ kSlices[3][high & 0xFF] ^ kSlices[2][(high >> 8) & 0xFF] ^
              kSlices[1][(high >> 16) & 0xFF] ^ kSlices[0][high >> 24];
    }
    // The 0..7 leftover bytes take the single-byte update. The result equals running that update
    // over every byte.
    for (; count > 0; ++data, --count)
        crc = crc32Update(crc, *data);
    return crc;
}

quint32 crc32Update(const quint8* data, quint32 count, quint32 crc) {
    return crc32Update(crc, data, count);
}

quint16 crc8(const quint8* data, quint8 count) {
    quint8 crc = 0;
    // count is a quint8, so one call covers at most 255 bytes. The result always fits in 8 bits.
    for (quint8 i = 0; i < count; ++i)
        crc = kCrc8Table[crc ^ data[i]];
    return crc;
}
