/*
 * Turns a calibration payload into its fixed record. Listed byte ranges are copied as they stand.
 * Then come the trailing big-endian values, whose position depends on the block count derived from
 * the payload length.
 */
#include "calibpublish.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr quint32 kHeaderSize = 8;
constexpr quint32 kBlockSize = 256;

// One copy step: size bytes at payloadOffset land at recordOffset of the record's memory. Payload
// bytes not covered by any span are not copied.
struct Span {
    quint32 payloadOffset;
    quint32 size;
    quint32 recordOffset;
};

// Payload bytes copied unchanged into the record.
constexpr Span kSpans[] = {
    {8, 4, 8},    {12, 16, 12},  {28, 4, 28},   {32, 4, 32},    {36, 4, 36},  {152, 4, 40},
    {156, 4, 44}, {160, 4, 48},  {164, 4, 52},  {168, 5, 56},   {176, 4, 64}, {180, 2, 68},
    {182, 2, 70}, {184, 2, 72},  {186, 2, 74},  {188, 2, 76},   {194, 1, 82}, {195, 1, 83},
    {196, 4, 84}, {216, 4, 104}, {220, 4, 108}, {224, 32, 112},
};

} // namespace

quint32 calibPublishCount(quint32 length) {
    if (length < kHeaderSize)
        return 0;
    // Each block has a 2-byte value after all the blocks, hence 258 bytes per block. Example:
    // length 524 gives 516 / 258 = 2 blocks.
    return ((length - kHeaderSize) / (kBlockSize + 2)) % 256;
}

ArrayImuI2cPayloadCalibPublish calibPublishFromPayload(const quint8* payload, quint32 length) {
    ArrayImuI2cPayloadCalibPublish record{};
    auto* bytes = reinterpret_cast<quint8*>(&record);
    for (const Span& span : kSpans) {
        // A span starting at or past the end is skipped, and one crossing the end is cut short.
        // The record's zero-initialised bytes stay where payload is missing.
        if (span.payloadOffset >= length)
            continue;
        const quint32 available = qMin(span.size, length - span.payloadOffset);
        std::memcpy(bytes + span.recordOffset, payload + span.payloadOffset, available);
    }

    const quint32 count = calibPublishCount(length);
    const quint32 kept = qMin<quint32>(count, ArrayImuI2cPayloadCalibPublish::kMaxValues);
    // Values follow all the blocks, even when fewer than count are kept. With count 2 they start
    // at byte 8 + 512 = 520.
    const quint32 valuesStart = kHeaderSize + kBlockSize * count;
    for (quint32 k = 0; k < kept; ++k)
        record.values[k] = qFromBigEndian<quint16>(payload + valuesStart + 2 * k);
    return record;
}
