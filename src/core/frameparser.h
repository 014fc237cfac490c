#pragma once

// Byte-wise receive state machine that cuts a byte stream into CRC-checked frames.
// No look-back: after a bad second sync byte, a zero length or a bad CRC, hunting
// restarts with the next byte. The module's frames start AA 55; the simulator parses
// the host's frames (55 AA) with the same machine.

#include "crc.h"
#include "protocolids.h"
#include "repeatgate.h"

#include <QtGlobal>
#include <memory>

class FrameParser {
public:
    enum Result { Pending, FrameReady, CrcError };

    static constexpr quint32 kPayloadCapacity = 100000;

    explicit FrameParser(quint8 sync1 = 0xAA, quint8 sync2 = 0x55, const Clock& clock = Clock::system());

    // Feed one byte. FrameReady means a frame with a good CRC completed on this byte;
    // its id, length and payload stay readable until the next frame overwrites them.
    Result parseByte(quint8 byte) {
        // Payload bytes are most of the line: handle them inline.
        if (m_state == ParseState::Payload) {
            m_payload[m_index++] = byte;
            m_runningCrc = crc32Update(m_runningCrc, byte);
            if (m_index == m_length)
                m_state = ParseState::Crc0;
            return Pending;
        }
        return parseFrameEdge(byte);
    }

    // Feeds bytes until a frame completes or the bytes run out; returns how many were used
    // and sets *result as parseByte would for the last of them. The same machine as
    // parseByte, with a payload taken in one step instead of byte by byte.
    int parse(const quint8* data, int count, Result* result);

    // Back to hunting for a sync; index, length and CRC cells are set again by each frame.
    void reset() { m_state = ParseState::Sync1; }

    quint8 state() const { return m_state; }
    quint16 id() const { return quint16(m_id); }
    quint32 length() const { return m_length; }
    const quint8* payload() const { return m_payload.get(); }
    quint32 receivedCrc() const { return m_receivedCrc; }
    quint32 runningCrc() const { return m_runningCrc; }

private:
    // Every state but the payload: sync, id, length and CRC bytes.
    Result parseFrameEdge(quint8 byte);

    const quint8 m_sync1;
    const quint8 m_sync2;
    quint8 m_state = ParseState::Sync1;
    quint32 m_index = 0;
    quint32 m_id = 0;
    quint32 m_length = 0;
    quint32 m_receivedCrc = 0;
    quint32 m_runningCrc = 0;
    quint8 m_idLow = 0;
    quint8 m_lengthLow = 0;
    quint8 m_crcBytes[3] = {};
    std::unique_ptr<quint8[]> m_payload;
    // Long frames and CRC failures can come a thousand times a second: log them once a second.
    RepeatGate m_longFrameLog;
    RepeatGate m_crcErrorLog;
};
