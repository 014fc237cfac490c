#pragma once

// The reply slots of a bootloader dialogue, filled from the module's reply frames. The protocol
// worker fills its slots from the link's frames; the CAN upgrade fills its own the same way.

#include "payloadrecords.h"

namespace UpgradeReplies {

// Stores what a reply frame carries (payload read as u32 little-endian words): message 100 sets
// the result and value, 30012 the CRC acknowledgement, 30013 the acknowledged offset. False for
// frames that are no bootloader reply.
bool store(UpgradeReplySlots& replies, quint16 id, const quint8* payload, quint32 length);

} // namespace UpgradeReplies
