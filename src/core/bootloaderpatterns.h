#pragma once

// The fixed patterns that make a module's application jump into its bootloader, shared by the
// host's upgrade engine and the module simulator, so both sides agree on them.

#include <QByteArray>

namespace BootloaderPatterns {

// The six values of a long command: two f32, four u32.
struct LongCommandValues {
    float p1;
    float p2;
    quint32 p3;
    quint32 p4;
    quint32 p5;
    quint32 p6;
};

// The unlock pattern of the enter-bootloader command (two f32 and four 16-bit words).
constexpr LongCommandValues kUnlock = {1209.5f, -77.25f, 0xB007, 0x10AD, 0x5A5A, 0xC3E1};
// The two patterns of the batch announce / reset command.
constexpr LongCommandValues kBatchFirst = {88.5f, 187.25f, 0x88BB, 0x0001, 0x7E57, 0xA5A5};
constexpr LongCommandValues kBatchSecond = {88.5f, 187.25f, 0x88BB, 0x0002, 0x7E57, 0x5A5A};

// The text that, after the first batch pattern, opens the bootloaders on a CAN bus.
constexpr char kBatchMagic[] = "SKXLCTFETBH_BXPEADCF";

// The user-configuration command sent among the entry frames: command and parameter.
constexpr quint8 kUserConfigCommand = 0x78;
constexpr float kUserConfigParameter = 120.0f;

constexpr int kLegacyResetSize = 41;

// Long command frames (34 bytes) of the patterns above.
QByteArray enterBootloaderFrame();
QByteArray batchFrame(const LongCommandValues& pattern);
// The first (index 0) or second (1) reset frame of the older frame layout: 0x55 0xAA, a
// marker, the unlock pattern, zero padding; 41 bytes.
QByteArray legacyResetFrame(int index);

// Whether the six words of a long command's payload (24 bytes) are this pattern.
bool payloadIs(const quint8* payload, quint32 length, const LongCommandValues& pattern);

// The identifier switch of a module addressed on the CAN bus by 0x18EA9926: the host asks on
// that identifier, claims on kCanClaimId, and the bootloader dialogue then runs on
// kCanBootHostId (host to module) and kCanBootReplyId (module to host).
constexpr quint32 kCanSwitchRequestId = 0x18EA9926;
constexpr quint32 kCanSwitchReplyId = 0x18FFF299;
constexpr quint32 kCanClaimId = 0x18FFF326;
constexpr quint32 kCanBootHostId = 0x18EF9926;
constexpr quint32 kCanBootReplyId = 0x18EF2699;
// The single CAN frame sent on each of the first two identifiers.
const QByteArray kCanSwitchRequest = QByteArray::fromHex("00ef00ffffffffff");
const QByteArray kCanClaim = QByteArray::fromHex("994805ffffffffff");

// The identifier a module answers a PCAN upgrade on, for the identifier the host transmits on;
// `otherwise` for an identifier with no known answer.
quint32 canReplyIdFor(quint32 txId, quint32 otherwise);

} // namespace BootloaderPatterns
