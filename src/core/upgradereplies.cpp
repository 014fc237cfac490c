#include "upgradereplies.h"

#include "protocolids.h"

#include <QtEndian>

bool UpgradeReplies::store(UpgradeReplySlots& replies, quint16 id, const quint8* payload, quint32 length) {
    auto u32At = [&](quint32 offset) {
        return offset + 4 <= length ? qFromLittleEndian<quint32>(payload + offset) : 0u;
    };
    switch (id) {
    case DeviceMessage::BootReply:
        replies.result = u32At(0);
        replies.value = u32At(4);
        ++replies.resultReplies;
        return true;
    case DeviceMessage::BootCrcAck:
        replies.crcAck = u32At(4);
        return true;
    case DeviceMessage::Ack:
        replies.ackOffset = u32At(4);
        return true;
    default:
        return false;
    }
}
