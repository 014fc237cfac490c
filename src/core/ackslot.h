#pragma once

// The module's last acknowledge (message 30013): which command it answers and its result. A wait
// clears the slot before it sends, and ends only on an answer to its own command, so neither a
// stale result nor another command's answer with an equal result (a rate query's index 21 during
// table entry 21) can end it. Written by the link worker, read by sequences in any thread.

#include <QtGlobal>
#include <atomic>

class AckSlot {
public:
    void clear() { m_value = kEmpty; }
    void set(quint16 command, quint16 result) { m_value = pack(command, result); }
    bool answers(quint16 command, quint32 result) const {
        return result <= 0xFFFF && m_value == pack(command, quint16(result));
    }
    // The result for the log; -1 while no acknowledge arrived since the slot was cleared.
    qint32 result() const {
        const quint64 value = m_value;
        return value == kEmpty ? -1 : qint32(value & 0xFFFF);
    }

private:
    static constexpr quint64 kEmpty = 0;
    static constexpr quint64 pack(quint16 command, quint16 result) {
        return quint64(1) << 32 | quint64(command) << 16 | result;
    }

    std::atomic<quint64> m_value{kEmpty};
};
