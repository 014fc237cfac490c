#include "frameparser.h"

#include "crc.h"
#include "log.h"

#include <cstring>

FrameParser::FrameParser(quint8 sync1, quint8 sync2)
    : m_sync1(sync1), m_sync2(sync2), m_payload(new quint8[kPayloadCapacity]()) {}

int FrameParser::parse(const quint8* data, int count, Result* result) {
    *result = Pending;
    int used = 0;
    while (used < count) {
        if (m_state == 6) {
            const quint32 run = qMin(m_length - m_index, quint32(count - used));
            std::memcpy(m_payload.get() + m_index, data + used, run);
            m_runningCrc = crc32Update(m_runningCrc, data + used, run);
            m_index += run;
            used += int(run);
            if (m_index == m_length)
                m_state = 7;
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
    case 0:
        if (byte == m_sync1) {
            m_runningCrc = crc32Update(1, byte);
            m_state = 1;
        }
        return Pending;
    case 1:
        if (byte == m_sync2) {
            m_runningCrc = crc32Update(m_runningCrc, byte);
            m_state = 2;
        } else if (byte == m_sync1) {
            m_runningCrc = crc32Update(1, byte);
        } else {
            m_state = 0;
        }
        return Pending;
    case 2:
        m_idLow = byte;
        m_runningCrc = crc32Update(m_runningCrc, byte);
        m_state = 3;
        return Pending;
    case 3:
        m_id = quint32(byte) * 256 + m_idLow;
        m_runningCrc = crc32Update(m_runningCrc, byte);
        m_state = 4;
        return Pending;
    case 4:
        m_lengthLow = byte;
        m_runningCrc = crc32Update(m_runningCrc, byte);
        m_state = 5;
        return Pending;
    case 5:
        m_length = quint32(byte) * 256 + m_lengthLow;
        if (m_length > 100)
            LOG_DEBUG() << "m_parse.length = " << m_length;
        m_runningCrc = crc32Update(m_runningCrc, byte);
        if (m_length == 0 || m_length >= kPayloadCapacity) {
            m_state = 0;
        } else {
            m_index = 0;
            m_state = 6;
        }
        return Pending;
    case 7:
    case 8:
    case 9:
        m_crcBytes[m_state - 7] = byte;
        ++m_state;
        return Pending;
    case 10: {
        m_state = 0;
        m_receivedCrc = quint32(m_crcBytes[0]) | quint32(m_crcBytes[1]) << 8 | quint32(m_crcBytes[2]) << 16 |
                        quint32(byte) << 24;
        if (m_receivedCrc == m_runningCrc)
            return FrameReady;
        qDebug().noquote() << "crc校验失败" << m_receivedCrc << "\t" << m_runningCrc;
        LOG_DEBUG() << "crc校验失败";
        return CrcError;
    }
    default:
        m_state = 0;
        return Pending;
    }
}
