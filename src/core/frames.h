#pragma once

// Builders of the frames the host sends, and the 8-byte cut of the CAN transport.
// Frame: sync (2), message id (u16), payload length (u16), payload, CRC-32 (u32),
// little-endian; the CRC covers everything before it and starts at 1.

#include <QByteArray>
#include <QVector>

namespace frames {

constexpr quint8 kDeviceSync1 = 0xAA; // frames from the module: AA 55
constexpr quint8 kDeviceSync2 = 0x55;
constexpr quint8 kHostSync1 = 0x55; // frames from the host: 55 AA
constexpr quint8 kHostSync2 = 0xAA;
constexpr int kHeaderSize = 6;
constexpr int kCrcSize = 4;
constexpr int kLongCommandSize = 34;
constexpr int kAckSize = 14;
constexpr int kBootloaderCommandSize = 33;
constexpr int kUserConfigSize = 16;
constexpr int kCanPieceSize = 8;
constexpr quint32 kTunnelCanId = 200;

// A CRC-32 framed message with the given sync pair (used for both directions).
QByteArray buildFrame(quint8 sync1, quint8 sync2, quint16 id, const QByteArray& payload);
inline QByteArray buildDeviceFrame(quint16 id, const QByteArray& payload) {
    return buildFrame(kDeviceSync1, kDeviceSync2, id, payload);
}

// Long command frame: command id and six parameters, 34 bytes.
QByteArray buildLongCommand(quint16 cmdId, float p1, float p2, quint32 p3, quint32 p4, quint32 p5,
                            quint32 p6);
// Acknowledge frame: 14 bytes.
QByteArray buildAck(quint16 msgId, quint16 ackId, quint16 result);
// Bootloader command frame, 33 bytes, additive checksum.
QByteArray buildBootloaderCommand(quint16 cmd, quint16 cm1, quint16 cm2, quint16 cm3, quint16 cm4,
                                  quint16 cm5, quint16 cm6);
// User configuration frame, 16 bytes, additive checksum.
QByteArray buildUserConfig(quint8 cmd, float param, qint16 rev1, quint8 rev2);

// The frame bytes cut into consecutive CAN data pieces of 8 bytes, the remainder last.
QVector<QByteArray> cutForCan(const QByteArray& frame);

// 32-bit wrapping sum of the byte values.
quint32 byteSum(const quint8* data, int count);

} // namespace frames
