/*
 * Builds the host's frames in zero-filled arrays of their final size, writing multi-byte fields
 * little-endian. Each frame is sealed over every byte but its last four. Framed messages use a
 * CRC-32 started at 1, while the bootloader and user-configuration frames use an additive byte
 * sum. cutForCan splits any built frame into 8-byte pieces.
 */
#include "frames.h"

#include "crc.h"

#include <QtEndian>
#include <cstring>

namespace frames {

namespace {

template <typename T> void put(QByteArray& buffer, int offset, T value) {
    qToLittleEndian(value, reinterpret_cast<uchar*>(buffer.data()) + offset);
}

void putFloat(QByteArray& buffer, int offset, float value) {
    // The float's bit pattern is copied into an integer and written as a little-endian u32.
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    put<quint32>(buffer, offset, bits);
}

void putCrc(QByteArray& buffer) {
    // The CRC covers everything before the last four bytes, so the buffer must already have its
    // full size.
    const int covered = buffer.size() - kCrcSize;
    put<quint32>(buffer, covered,
                 crc32Update(1, reinterpret_cast<const quint8*>(buffer.constData()), covered));
}

void putSum(QByteArray& buffer) {
    const int covered = buffer.size() - 4;
    put<quint32>(buffer, covered, byteSum(reinterpret_cast<const quint8*>(buffer.constData()), covered));
}

} // namespace

quint32 byteSum(const quint8* data, int count) {
    quint32 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += data[i];
    return sum;
}

QByteArray buildFrame(quint8 sync1, quint8 sync2, quint16 id, const QByteArray& payload) {
    QByteArray frame(kHeaderSize + payload.size() + kCrcSize, '\0');
    frame[0] = char(sync1);
    frame[1] = char(sync2);
    put<quint16>(frame, 2, id);
    put<quint16>(frame, 4, quint16(payload.size()));
    std::memcpy(frame.data() + kHeaderSize, payload.constData(), size_t(payload.size()));
    putCrc(frame);
    return frame;
}

QByteArray buildLongCommand(quint16 cmdId, float p1, float p2, quint32 p3, quint32 p4, quint32 p5,
                            quint32 p6) {
    // Six 4-byte fields make the 24-byte payload, and 6 + 24 + 4 = 34 bytes, kLongCommandSize.
    QByteArray payload(24, '\0');
    putFloat(payload, 0, p1);
    putFloat(payload, 4, p2);
    put<quint32>(payload, 8, p3);
    put<quint32>(payload, 12, p4);
    put<quint32>(payload, 16, p5);
    put<quint32>(payload, 20, p6);
    return buildFrame(kHostSync1, kHostSync2, cmdId, payload);
}

QByteArray buildAck(quint16 msgId, quint16 ackId, quint16 result) {
    // The payload has two u16 fields, and 6 + 4 + 4 = 14 bytes, kAckSize.
    QByteArray payload(4, '\0');
    put<quint16>(payload, 0, ackId);
    put<quint16>(payload, 2, result);
    return buildFrame(kHostSync1, kHostSync2, msgId, payload);
}

QByteArray buildBootloaderCommand(quint16 cmd, quint16 cm1, quint16 cm2, quint16 cm3, quint16 cm4,
                                  quint16 cm5, quint16 cm6) {
    QByteArray frame(kBootloaderCommandSize, '\0');
    frame[0] = char(kHostSync1);
    frame[1] = char(kHostSync2);
    // Only the low byte of cmd is sent. The length field says 24, and the six words are widened to
    // u32 at offsets 5, 9 … 25, so the sum lands at 29 and the frame is 33 bytes.
    frame[2] = char(cmd & 0xFF);
    put<quint16>(frame, 3, 24);
    const quint16 words[6] = {cm1, cm2, cm3, cm4, cm5, cm6};
    for (int i = 0; i < 6; ++i)
        put<quint32>(frame, 5 + 4 * i, words[i]);
    putSum(frame);
    return frame;
}

QByteArray buildUserConfig(quint8 cmd, float param, qint16 rev1, quint8 rev2) {
    QByteArray frame(kUserConfigSize, '\0');
    frame[0] = char(kHostSync1);
    frame[1] = char(kHostSync2);
    frame[2] = char(cmd);
    // The 7 counts the float, rev1 and rev2 (4 + 2 + 1). The sum takes bytes 12 to 15.
    put<quint16>(frame, 3, 7);
    putFloat(frame, 5, param);
    put<qint16>(frame, 9, rev1);
    frame[11] = char(rev2);
    putSum(frame);
    return frame;
}

QVector<QByteArray> cutForCan(const QByteArray& frame) {
    QVector<QByteArray> pieces;
    // The count rounds up, so a 34-byte frame gives four 8-byte pieces and a last one of 2.
    pieces.reserve((frame.size() + kCanPieceSize - 1) / kCanPieceSize);
    for (int offset = 0; offset < frame.size(); offset += kCanPieceSize)
        pieces.append(frame.mid(offset, kCanPieceSize));
    return pieces;
}

} // namespace frames
