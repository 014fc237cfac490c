#pragma once

// The calibration record of messages 46774 and 46776: an 8-byte header, `count` blocks of
// 256 bytes, then `count` big-endian 16-bit values.

#include "payloadrecords.h"

// Number of blocks announced by a payload of the given length, (length - 8) / 258 taken
// modulo 256; 0 when the payload is shorter than its header.
quint32 calibPublishCount(quint32 length);

// Fills the record from the payload; at most the first 32 values are kept. Payload bytes
// the record reads beyond the payload's end count as 0.
ArrayImuI2cPayloadCalibPublish calibPublishFromPayload(const quint8* payload, quint32 length);
