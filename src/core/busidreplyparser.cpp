/*
 * Scans a bus-ID reply one byte at a time, with m_count as the position: three header bytes, four
 * ID bytes high first, then the sum. reply builds the same eight bytes, so the parser and the
 * module side agree.
 */
#include "busidreplyparser.h"

#include <QByteArray>

constexpr quint8 BusIdReplyParser::kHeader[3];

void BusIdReplyParser::reset() {
    m_count = 0;
    m_id = 0;
    m_sum = 0;
}

std::optional<quint32> BusIdReplyParser::feed(quint8 byte) {
    if (m_count < 3) {
        if (byte != kHeader[m_count]) {
            reset();
            // The byte that broke a header may start the next one.
            if (byte != kHeader[0])
                return std::nullopt;
        }
        // The sum includes the header bytes. It is the 8-bit wrap-around total of the first seven
        // bytes.
        m_sum = quint8(m_sum + byte);
        ++m_count;
        return std::nullopt;
    }
    if (m_count < kReplySize - 1) {
        m_id = (m_id << 8) | byte;
        m_sum = quint8(m_sum + byte);
        ++m_count;
        return std::nullopt;
    }
    // Example: ID 1 needs sum 0xBB+0x65+0xCF+0x01 = 0x1F0, kept as 0xF0.
    const bool valid = byte == m_sum;
    const quint32 id = m_id;
    // Reset comes first so that, valid or not, the next byte starts a fresh reply.
    reset();
    if (!valid)
        return std::nullopt;
    return id;
}

QByteArray BusIdReplyParser::reply(quint32 id) {
    QByteArray bytes;
    for (const quint8 header : kHeader)
        bytes.append(char(header));
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char(quint8(id >> shift)));
    quint8 sum = 0;
    for (const char byte : bytes)
        sum = quint8(sum + quint8(byte));
    bytes.append(char(sum));
    return bytes;
}
