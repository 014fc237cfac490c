/*
 * Cuts frames out of a byte stream along two paths that share the machine's fields. parseInPlace
 * checks frames that lie whole in the caller's bytes where they lie. A frame cut by the end of
 * those bytes is copied into m_buffer by keepTail. From then on parseKept drives the byte machine
 * (parseFrameEdge) over kept and new bytes until it is hunting again with nothing left to rescan.
 * After any rejection, lookBack rewinds m_scan to just after that frame's first sync byte, so the
 * kept bytes are hunted through again.
 */
#include "frameparser.h"

#include "crc.h"
#include "frames.h"
#include "log.h"

#include <algorithm>
#include <cstring>

namespace {

// Room for the largest frame the length check lets through, header and CRC included.
constexpr quint32 kBufferSize = FrameParser::kPayloadCapacity + frames::kHeaderSize + frames::kCrcSize;

// The note on a line written after equal ones were held back.
QString heldBackNote(quint32 heldBack) {
    return heldBack == 0 ? QString() : QStringLiteral("(%1 more like it in the last second)").arg(heldBack);
}

} // namespace

FrameParser::FrameParser(quint8 sync1, quint8 sync2, const Clock& clock)
    : m_sync1(sync1), m_sync2(sync2), m_buffer(new quint8[kBufferSize]()), m_longFrameLog(clock),
      m_crcErrorLog(clock) {}

void FrameParser::reset() {
    m_state = ParseState::Sync1;
    m_start = m_scan = m_end = 0;
}

// Kept bytes come first, and new bytes are appended behind them. The indices are cleared, and the
// rest parsed in place, only once parseKept is hunting with every kept byte scanned.
int FrameParser::parse(const quint8* data, int count, Result* result) {
    int used = 0;
    if (keeping()) {
        used = parseKept(data, count, result);
        if (*result != Pending || keeping())
            return used;
        m_start = m_scan = m_end = 0;
    }
    return used + parseInPlace(data + used, count - used, result);
}

int FrameParser::parseInPlace(const quint8* data, int count, Result* result) {
    int used = 0;
    for (;;) {
        const void* sync = std::memchr(data + used, m_sync1, size_t(count - used));
        if (!sync)
            break;
        const quint8* frame = static_cast<const quint8*>(sync);
        const int start = int(frame - data);
        const quint32 left = quint32(count - start);
        // With only the sync byte left (left == 1), the second byte is still unknown, so the byte
        // is kept below rather than rejected.
        if (left >= 2 && frame[1] != m_sync2) {
            secondSyncFailed();
            used = start + 1;
            continue;
        }
        if (left < quint32(frames::kHeaderSize)) {
            keepTail(frame, left);
            break;
        }
        // The length is little-endian. Bytes 4 and 5 of 10 00 give length 16, a frame of 6 + 16 +
        // 4 = 26 bytes.
        const quint32 length = quint32(frame[5]) * 256 + frame[4];
        const bool lengthFits = length != 0 && length < kPayloadCapacity;
        const quint32 size = frames::kHeaderSize + length + frames::kCrcSize;
        if (lengthFits && left < size) {
            keepTail(frame, left);
            break;
        }
        m_id = quint32(frame[3]) * 256 + frame[2];
        m_length = length;
        lengthRead();
        if (!lengthFits) {
            // The CRC over the header is recorded so runningCrc() reads as the byte machine leaves
            // it after a rejected length.
            m_runningCrc = crc32Update(1, frame, frames::kHeaderSize);
            lengthRejected();
            used = start + 1;
            continue;
        }
        m_runningCrc = crc32Update(1, frame, frames::kHeaderSize + length);
        const quint8* crc = frame + frames::kHeaderSize + length;
        m_receivedCrc =
            quint32(crc[0]) | quint32(crc[1]) << 8 | quint32(crc[2]) << 16 | quint32(crc[3]) << 24;
        if (m_receivedCrc == m_runningCrc) {
            m_payload = frame + frames::kHeaderSize;
            *result = FrameReady;
            return start + int(size);
        }
        crcFailed();
        *result = CrcError;
        // Returning just past the sync byte makes the caller's next call hunt from there. Frames
        // lying inside the rejected one's span are still found.
        return start + 1;
    }
    *result = Pending;
    return count;
}

FrameParser::Result FrameParser::finishStep() {
    for (;;) {
        Result result;
        parseKept(nullptr, 0, &result);
        if (result != Pending)
            return result;
        if (m_state == ParseState::Sync1) {
            reset();
            return Pending;
        }
        // The frame in progress can get no more bytes. Rewinding to just after its first sync byte
        // rescans what followed it, and no CrcError is reported for this frame itself.
        lookBack();
    }
}

void FrameParser::keepTail(const quint8* frame, quint32 count) {
    // Hunted through again from the kept bytes, which the next call's bytes then follow.
    std::memcpy(m_buffer.get(), frame, count);
    m_start = m_scan = 0;
    m_end = count;
    Result result;
    // The kept bytes end before the frame's last CRC byte, so this pass only advances the state
    // and yields no result. The zero count means nothing is read through the pointer.
    parseKept(frame + count, 0, &result);
}

int FrameParser::parseKept(const quint8* data, int count, Result* result) {
    int used = 0;
    for (;;) {
        const bool rescanning = m_scan < m_end;
        if (m_state == ParseState::Sync1) {
            if (!rescanning)
                break;
            // No sync byte is left among the unscanned kept bytes, so nothing there can start a
            // frame and all of them are dropped.
            const void* sync = std::memchr(m_buffer.get() + m_scan, m_sync1, m_end - m_scan);
            if (!sync) {
                m_start = m_scan = m_end = 0;
                break;
            }
            m_start = quint32(static_cast<const quint8*>(sync) - m_buffer.get());
            m_scan = m_start + 1;
            m_runningCrc = crc32Update(1, m_sync1);
            m_state = ParseState::Sync2;
            continue;
        }
        if (m_state == ParseState::Payload) {
            // Payload bytes are most of the line: as many as there are, in one step.
            const quint8* run;
            quint32 length;
            if (rescanning) {
                run = m_buffer.get() + m_scan;
                // Rescanned payload is taken only up to the kept end. Any remainder comes from new
                // bytes on a later pass.
                length = std::min(m_length - m_index, m_end - m_scan);
                m_scan += length;
            } else {
                if (used == count)
                    break;
                length = std::min(m_length - m_index, quint32(count - used));
                // New payload bytes are copied into the buffer first, and the CRC is taken over
                // the copy.
                run = keep(data + used, length);
                used += int(length);
            }
            m_runningCrc = crc32Update(m_runningCrc, run, length);
            m_index += length;
            if (m_index == m_length)
                m_state = ParseState::Crc0;
            continue;
        }
        quint8 byte;
        if (rescanning) {
            byte = m_buffer[m_scan++];
        } else {
            if (used == count)
                break;
            byte = data[used++];
            keep(&byte, 1);
        }
        *result = parseFrameEdge(byte);
        if (*result != Pending)
            return used;
    }
    *result = Pending;
    return used;
}

quint8* FrameParser::keep(const quint8* bytes, quint32 count) {
    // The buffer never grows. When the new bytes do not fit, everything before m_start is dropped.
    // A frame has at most 6 + 99999 + 4 bytes, which kBufferSize holds, and keep is only reached
    // while a frame is in progress.
    if (m_end + count > kBufferSize) {
        // The frame in progress moves to the front; it always fits (see kBufferSize).
        std::memmove(m_buffer.get(), m_buffer.get() + m_start, m_end - m_start);
        m_scan -= m_start;
        m_end -= m_start;
        m_start = 0;
    }
    quint8* at = m_buffer.get() + m_end;
    std::memcpy(at, bytes, count);
    m_end += count;
    // keep is only called when no kept byte is waiting to be rescanned, so the scan point simply
    // follows the new end.
    m_scan = m_end;
    return at;
}

void FrameParser::lookBack() {
    m_scan = m_start + 1;
    m_state = ParseState::Sync1;
}

FrameParser::Result FrameParser::parseFrameEdge(quint8 byte) {
    switch (m_state) {
    case ParseState::Sync2:
        if (byte == m_sync2) {
            m_runningCrc = crc32Update(m_runningCrc, byte);
            m_state = ParseState::IdLow;
            return Pending;
        }
        // A wrong second sync byte rejects the frame like a bad CRC does: AA AA 55 starts a
        // frame at the second AA.
        secondSyncFailed();
        // For example, in AA AA 55 the second AA fails as sync 2, and the hunt then resumes at
        // that AA.
        lookBack();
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
        lengthRead();
        m_runningCrc = crc32Update(m_runningCrc, byte);
        // The same bounds as parseInPlace apply, which keeps every frame in progress within
        // kBufferSize.
        if (m_length == 0 || m_length >= kPayloadCapacity) {
            lengthRejected();
            lookBack();
        } else {
            m_index = 0;
            m_state = ParseState::Payload;
        }
        return Pending;
    case ParseState::Crc0:
    case ParseState::Crc1:
    case ParseState::Crc2:
        // The CRC states are consecutive values. Crc0 to Crc2 index m_crcBytes 0 to 2, and
        // ++m_state steps to the next state.
        m_crcBytes[m_state - ParseState::Crc0] = byte;
        ++m_state;
        return Pending;
    case ParseState::Crc3:
        m_receivedCrc = quint32(m_crcBytes[0]) | quint32(m_crcBytes[1]) << 8 | quint32(m_crcBytes[2]) << 16 |
                        quint32(byte) << 24;
        if (m_receivedCrc == m_runningCrc) {
            // The payload lies in m_buffer. Moving m_start to the scan point stops keeping the
            // finished frame, which stays readable until keep next moves or overwrites it.
            m_payload = m_buffer.get() + m_start + frames::kHeaderSize;
            m_start = m_scan;
            m_state = ParseState::Sync1;
            return FrameReady;
        }
        crcFailed();
        lookBack();
        return CrcError;
    default:
        m_state = ParseState::Sync1;
        return Pending;
    }
}

void FrameParser::lengthRead() {
    // Only lengths above 100 are considered. m_longFrameLog, keyed by the length, decides whether
    // this one is written, and the note counts the ones held back.
    if (m_length > 100 && m_longFrameLog.pass(m_length)) {
        LOG_DEBUG() << "m_parse.length = " << m_length << heldBackNote(m_longFrameLog.heldBack());
    }
}

void FrameParser::crcFailed() {
    // Every CRC failure shares key 0, so they are all gated together.
    if (m_crcErrorLog.pass(0)) {
        qDebug().noquote() << "crc校验失败" << m_receivedCrc << "\t" << m_runningCrc;
        LOG_DEBUG() << "crc校验失败" << heldBackNote(m_crcErrorLog.heldBack());
    }
}
