#pragma once

// Receive state machine that cuts a byte stream into CRC-checked frames.
// Look-back: when a frame is rejected (its CRC fails, its length is 0 or more than the buffer
// takes, or its second sync byte is wrong), hunting resumes at the byte after that frame's
// first sync byte, over the bytes already received. A corrupted length field therefore costs
// only its own frame, never the intact frames it seemed to cover. The module's frames start
// AA 55; the simulator parses the host's frames (55 AA) with the same machine.
// A frame that lies whole in the bytes of one call is checked where it lies; only a frame cut
// by the end of a call, and the bytes of a rejected one that began in an earlier call, are
// copied aside.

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
    virtual ~FrameParser() = default;
    FrameParser(const FrameParser&) = delete;
    FrameParser& operator=(const FrameParser&) = delete;

    // Feeds bytes until a frame completes (FrameReady) or is rejected by its CRC (CrcError), or
    // until the bytes run out with nothing received left to rescan (Pending); returns how many of
    // the given bytes were used. Call again with the rest until Pending — also when no bytes are
    // left, since the bytes of a rejected frame can hold whole frames. After FrameReady the
    // frame's id, length and payload stay readable until the next call, as long as the given
    // bytes do (the payload may lie in them).
    int parse(const quint8* data, int count, Result* result);

    // Feeds all the bytes, calling onResult(result) for every frame that completes or fails its
    // CRC, in stream order.
    template <typename OnResult> void feed(const quint8* data, int count, OnResult&& onResult) {
        Result result;
        int used = 0;
        do {
            used += parse(data + used, count - used, &result);
            if (result != Pending)
                onResult(result);
        } while (result != Pending);
    }

    // The stream has ended (a recorded file read to its end): a frame still waiting for bytes
    // never completes, so it is rejected as a bad CRC would reject it, and the hunt goes on
    // through the bytes after its first sync byte, which can hold whole frames. Calls
    // onResult(result) for every frame that completes or fails its CRC there, in stream order;
    // the machine is then back to hunting with nothing kept.
    template <typename OnResult> void finish(OnResult&& onResult) {
        for (Result result; (result = finishStep()) != Pending;)
            onResult(result);
    }

    // Back to hunting for a sync; bytes kept for a rescan are dropped. Index, length and CRC
    // cells are set again by each frame.
    void reset();

    // Bytes already given that lie after the point the parse has reached (kept for a rescan).
    quint32 keptAfterScan() const { return m_end - m_scan; }
    quint8 state() const { return m_state; }
    quint16 id() const { return quint16(m_id); }
    quint32 length() const { return m_length; }
    const quint8* payload() const { return m_payload; }
    quint32 receivedCrc() const { return m_receivedCrc; }
    quint32 runningCrc() const { return m_runningCrc; }

protected:
    // What is logged; the live link's lines by default.
    virtual void lengthRead();
    virtual void crcFailed();
    virtual void secondSyncFailed() {}
    virtual void lengthRejected() {}

private:
    // The bytes kept aside: a frame begun in an earlier call, or a rejected one's bytes being
    // hunted through again. Returns Pending also when it is back to hunting in new bytes.
    int parseKept(const quint8* data, int count, Result* result);
    // Frames that lie whole in the given bytes; the first one cut by their end is kept aside.
    int parseInPlace(const quint8* data, int count, Result* result);
    // Keeps the first count bytes of a frame cut by the end of a call, parsed as far as they go.
    void keepTail(const quint8* frame, quint32 count);
    bool keeping() const { return m_state != ParseState::Sync1 || m_scan < m_end; }
    // One step of finish(): the next frame found in the kept bytes, or Pending when none is left.
    Result finishStep();
    // Every state but hunting and the payload: sync 2, id, length and CRC bytes.
    Result parseFrameEdge(quint8 byte);
    // Hunting resumes at the byte after the rejected frame's first sync byte.
    void lookBack();
    // Keeps bytes of the frame in progress for a later rescan; returns where they now are.
    quint8* keep(const quint8* bytes, quint32 count);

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
    // Bytes received since the frame in progress began: [m_start, m_end). Those before m_scan
    // have been parsed; those after it are being rescanned after a rejected frame.
    std::unique_ptr<quint8[]> m_buffer;
    quint32 m_start = 0;
    quint32 m_scan = 0;
    quint32 m_end = 0;
    const quint8* m_payload = nullptr;
    // Long frames and CRC failures can come a thousand times a second: log them once a second.
    RepeatGate m_longFrameLog;
    RepeatGate m_crcErrorLog;
};
