#include "frameparser.h"

#include "crc.h"
#include "log.h"

#include <cstring>

namespace {
// The note on a line written after equal ones were held back.
QString heldBackNote(quint32 heldBack) {
    return heldBack == 0 ? QString() : QStringLiteral("(%1 more like it in the last second)").arg(heldBack);
}
} // namespace

FrameParser::FrameParser(quint8 sync1, quint8 sync2, const Clock& clock)
    : m_sync1(sync1), m_sync2(sync2), m_payload(new quint8[kPayloadCapacity]()), m_longFrameLog(clock),
      m_crcErrorLog(clock) {}

int FrameParser::parse(const quint8* data, int count, Result* result) {
    *result = Pending;
    int used = 0;
    while (used < count) {
        if (m_state == ParseState::Payload) {
            const quint32 run = qMin(m_length - m_index, quint32(count - used));
            std::memcpy(m_payload.get() + m_index, data + used, run);
            m_runningCrc = crc32Update(m_runningCrc, data + used, run);
            m_index += run;
            used += int(run);
            if (m_index == m_length)
                m_state = ParseState::Crc0;
            continue;
        }
        *result = parseFrameEdge(data[used++]);
        if (*result != Pending)
            break;
    }
    return used;
}

FrameParser::Result FrameParser::parseFrameEdge(quint8 byte) {
    switch (m_state) {
    case ParseState::Sync1:
        if (byte == m_sync1) {
            m_runningCrc = crc32Update(1, byte);
            m_state = ParseState::Sync2;
        }
        return Pending;
    case ParseState::Sync2:
        if (byte == m_sync2) {
            m_runningCrc = crc32Update(m_runningCrc, byte);
            m_state = ParseState::IdLow;
        } else if (byte == m_sync1) {
            m_runningCrc = crc32Update(1, byte);
        } else {
            m_state = ParseState::Sync1;
        }
        return Pending;
    case ParseState::IdLow:
        m_idLow = byte;
        m_runningCrc = crc32Update(m_runningCrc, byte);
        m_state = ParseState::IdHigh;
        return Pending;
    case ParseState::IdHigh:
        m_id = quint32(byte) * 256 + m_idLow;
        m_runningCrc = crc32Update(m_runningCrc, byte);
        m_state = ParseState::LengthLow;
        return Pending;
    case ParseState::LengthLow:
        m_lengthLow = byte;
        m_runningCrc = crc32Update(m_runningCrc, byte);
        m_state = ParseState::LengthHigh;
        return Pending;
    case ParseState::LengthHigh:
        m_length = quint32(byte) * 256 + m_lengthLow;
        if (m_length > 100 && m_longFrameLog.pass(m_length))
            LOG_DEBUG() << "m_parse.length = " << m_length << heldBackNote(m_longFrameLog.heldBack());
        m_runningCrc = crc32Update(m_runningCrc, byte);
        if (m_length == 0 || m_length >= kPayloadCapacity) {
            m_state = ParseState::Sync1;
        } else {
            m_index = 0;
            m_state = ParseState::Payload;
        }
        return Pending;
    case ParseState::Crc0:
    case ParseState::Crc1:
    case ParseState::Crc2:
        m_crcBytes[m_state - ParseState::Crc0] = byte;
        ++m_state;
        return Pending;
    case ParseState::Crc3: {
        m_state = ParseState::Sync1;
        m_receivedCrc = quint32(m_crcBytes[0]) | quint32(m_crcBytes[1]) << 8 | quint32(m_crcBytes[2]) << 16 |
                        quint32(byte) << 24;
        if (m_receivedCrc == m_runningCrc)
            return FrameReady;
        if (m_crcErrorLog.pass(0)) {
            qDebug().noquote() << "crc校验失败" << m_receivedCrc << "\t" << m_runningCrc;
            LOG_DEBUG() << "crc校验失败" << heldBackNote(m_crcErrorLog.heldBack());
        }
        return CrcError;
    }
    default:
        m_state = ParseState::Sync1;
        return Pending;
    }
}
