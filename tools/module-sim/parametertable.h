#pragma once

#include <QtGlobal>
#include <array>

// The module's table of user parameters: entries 0..125 are f32 values, entry 126 holds
// the table's CRC as its 32-bit pattern. Entries are kept as bit patterns so that the CRC
// entry (often a NaN pattern as a float) survives unchanged.
class ParameterTable {
public:
    static constexpr int kEntries = 127;
    static constexpr int kCrcIndex = 126;

    // Plausible defaults for a module with these versions, output rate and start-up stream
    // state (1 stream, 100 command mode); entry 126 is their CRC.
    ParameterTable(quint32 firmwareVersion, quint32 hardwareVersion, int rateHz, bool streamAtStart);

    static bool isIndex(quint32 index) { return index < quint32(kEntries); }

    quint32 bits(int index) const { return m_bits[size_t(index)]; }
    float value(int index) const;
    void setBits(int index, quint32 bits) { m_bits[size_t(index)] = bits; }

    // crc32Update(1, entries 0..125 as 504 little-endian bytes).
    quint32 computeCrc() const;
    void updateCrc() { m_bits[kCrcIndex] = computeCrc(); }
    bool crcMatches() const { return m_bits[kCrcIndex] == computeCrc(); }

private:
    std::array<quint32, kEntries> m_bits{};
};
