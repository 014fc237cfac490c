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

} // namespace

// Built at compile time: constant-initialised, so usable before any static constructor runs.
const std::array<quint32, 256> crcdetail::kCrc32Table = makeCrc32Table();

quint32 crc32Update(quint32 crc, const quint8* data, quint32 count) {
    for (quint32 i = 0; i < count; ++i)
        crc = crc32Update(crc, data[i]);
    return crc;
}

quint32 crc32Update(const quint8* data, quint32 count, quint32 crc) {
    return crc32Update(crc, data, count);
}

quint16 crc8(const quint8* data, quint8 count) {
    quint8 crc = 0;
    for (quint8 i = 0; i < count; ++i)
        crc = kCrc8Table[crc ^ data[i]];
    return crc;
}
