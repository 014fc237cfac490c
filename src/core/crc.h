#pragma once

#include <QtGlobal>
#include <array>

// Frame checksum: the reflected CRC-32 table (polynomial 0xEDB88320), running value
// started at 1 by callers, no final inversion.
quint32 crc32Update(quint32 crc, const quint8* data, quint32 count);
// The same with the argument order the upgrade engine uses.
quint32 crc32Update(const quint8* data, quint32 count, quint32 crc);

namespace crcdetail {
extern const std::array<quint32, 256> kCrc32Table;
}

// One byte; inline because the receive path runs it for every byte of the line.
inline quint32 crc32Update(quint32 crc, quint8 byte) {
    return crcdetail::kCrc32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// CRC-8, polynomial 0x07, start 0; used by the bootloader dialogue only.
quint16 crc8(const quint8* data, quint8 count);
