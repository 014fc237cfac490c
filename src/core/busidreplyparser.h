#pragma once

// Picks the raw bus-ID replies (0xBB 0x65 0xCF, four ID bytes high first, sum) out of the byte
// stream an adapter passes on during a batch scan, one byte at a time; frames and noise around
// them are skipped. A reply whose sum does not match is dropped.

#include <QtGlobal>
#include <optional>

class BusIdReplyParser {
public:
    static constexpr int kReplySize = 8;
    static constexpr quint8 kHeader[3] = {0xBB, 0x65, 0xCF};

    // The ID when this byte completes a reply with a matching sum.
    std::optional<quint32> feed(quint8 byte);
    void reset();

    // The eight bytes of the reply carrying this ID (also the module side's answer).
    static QByteArray reply(quint32 id);

private:
    int m_count = 0; // bytes of the current reply taken so far
    quint32 m_id = 0;
    quint8 m_sum = 0;
};
