/*
 * Builds the frames that ask a module to enter its bootloader and recognises its payloads. The
 * long-command frames come from frames::buildLongCommand with fixed values, the legacy reset frame
 * is packed by hand, and payloadIs matches a received payload against a pattern word by word.
 */
#include "bootloaderpatterns.h"

#include "frames.h"
#include "protocolids.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr quint8 kLegacyMarkers[] = {0x5A, 0xA5};

// memcpy reinterprets the float's bits without breaking aliasing rules, so a pattern's floats are
// compared bit for bit.
quint32 floatBits(float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

QByteArray BootloaderPatterns::batchFrame(const LongCommandValues& pattern) {
    return frames::buildLongCommand(BootCommand::BatchAnnounce, pattern.p1, pattern.p2, pattern.p3,
                                    pattern.p4, pattern.p5, pattern.p6);
}

QByteArray BootloaderPatterns::enterBootloaderFrame() {
    return frames::buildLongCommand(BootCommand::EnterBootloader, kUnlock.p1, kUnlock.p2, kUnlock.p3,
                                    kUnlock.p4, kUnlock.p5, kUnlock.p6);
}

QByteArray BootloaderPatterns::legacyResetFrame(int index) {
    // Layout: two header bytes, one marker, little-endian floats at offsets 3 and 7, then four
    // 16-bit values at 11, 13, 15 and 17; any further bytes stay zero.
    QByteArray frame(kLegacyResetSize, '\0');
    auto* p = reinterpret_cast<uchar*>(frame.data());
    p[0] = 0x55;
    p[1] = 0xAA;
    p[2] = kLegacyMarkers[index == 0 ? 0 : 1];
    qToLittleEndian(floatBits(kUnlock.p1), p + 3);
    qToLittleEndian(floatBits(kUnlock.p2), p + 7);
    qToLittleEndian(quint16(kUnlock.p3), p + 11);
    qToLittleEndian(quint16(kUnlock.p4), p + 13);
    qToLittleEndian(quint16(kUnlock.p5), p + 15);
    qToLittleEndian(quint16(kUnlock.p6), p + 17);
    return frame;
}

bool BootloaderPatterns::payloadIs(const quint8* payload, quint32 length, const LongCommandValues& pattern) {
    // Six 32-bit little-endian words take 24 bytes, so a shorter payload never matches.
    if (length < 24)
        return false;
    const quint32 words[6] = {
        floatBits(pattern.p1), floatBits(pattern.p2), pattern.p3, pattern.p4, pattern.p5, pattern.p6};
    for (int i = 0; i < 6; ++i) {
        if (qFromLittleEndian<quint32>(payload + 4 * i) != words[i])
            return false;
    }
    return true;
}

quint32 BootloaderPatterns::canReplyIdFor(quint32 txId, quint32 otherwise) {
    // Each transmit id listed maps to its fixed reply id; any other id returns the caller's
    // fallback.
    switch (txId) {
    case 100:
        return 100;
    case 0x18EA9926:
    case 0x18EA9D26:
        return 0x19EF2699;
    case 0x18EA9A26:
        return 0x19EF269A;
    default:
        return otherwise;
    }
}
