/*
 * Simulates one module's bootloader with its own flash image. enter() or enterFramed() leave the
 * Off state. In WaitingMagic, bytes are searched for the magic while the v2 variant announces
 * itself on a timer. Once the magic is found, feed() routes bytes to the framed parser (v2) or to
 * a byte-by-byte state machine (v1). Both dialogues share the same erase, program, CRC,
 * ack-withholding and reboot helpers, so the fault options work the same way in each. A reboot
 * returns the bootloader to Off and keeps the flash, which a later enter() starts from.
 */
#include "simbootloader.h"

#include "core/crc.h"
#include "core/firmwarecipher.h"
#include "core/firmwareimage.h"
#include "core/firmwarekey.h"
#include "core/frames.h"
#include "core/protocolids.h"

#include <QtEndian>

namespace {

constexpr int kAnnouncePeriodMs = 200;
const QByteArray kV1Magic = QByteArrayLiteral("BLD_OHTWZ_XDNUGF");
constexpr quint32 kV1Version = 0x00010002;
constexpr quint8 kV1Failed = 0x11;

// Any type other than the first three is treated as Hc32.
FirmwareImage::Bootloader kindOf(const QByteArray& type) {
    using FirmwareImage::Bootloader;
    if (type == "GD32")
        return Bootloader::Gd32;
    if (type == "AT32")
        return Bootloader::At32;
    if (type == "ATUU")
        return Bootloader::Atuu;
    return Bootloader::Hc32;
}

// The v2 magic comes from FirmwareImage with only this uploader's bootloader kind marked as seen.
QByteArray v2Magic(const QByteArray& type) {
    FirmwareImage::BootloadersSeen seen;
    seen.seen[int(kindOf(type))] = true;
    return FirmwareImage::entryMagic(false, seen, 0, 0xFF);
}

QByteArray le32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

} // namespace

// An empty firmware key falls back to the development key. The flash starts as flashSize bytes of
// 0xFF, as after an erase.
SimBootloader::SimBootloader(const SimOptions& options, QObject* parent)
    : QObject(parent), m_options(options),
      m_key(options.firmwareKey.isEmpty() ? FirmwareKey::developmentKey() : options.firmwareKey),
      m_magic(options.bootloader == SimOptions::Bootloader::V1 ? kV1Magic : v2Magic(options.uploaderType)),
      m_flash(int(options.flashSize), char(0xFF)) {
    m_announceTimer.setInterval(kAnnouncePeriodMs);
    m_clock.start();
    connect(&m_announceTimer, &QTimer::timeout, this, &SimBootloader::announce);
}

// Entering while already active is ignored, so a repeated enter command cannot reset a dialogue in
// progress. Parser, magic search and raw-step state are cleared so nothing left from an earlier
// session is taken for a command. Only v2 announces itself: once at once, then every
// kAnnouncePeriodMs.
void SimBootloader::enter() {
    if (isActive())
        return;
    m_state = State::WaitingMagic;
    m_magicTail.clear();
    m_parser.reset();
    m_rawStep = RawStep::Command;
    m_zeroRun = 0;
    if (m_options.bootloader == SimOptions::Bootloader::V2) {
        announce();
        m_announceTimer.start();
    }
}

// This skips the magic search and the announcements entirely.
void SimBootloader::enterFramed() {
    m_announceTimer.stop();
    m_parser.reset();
    m_state = State::Framed;
}

void SimBootloader::announce() {
    Q_EMIT reply(QByteArray(FirmwareImage::uploaderText(kindOf(m_options.uploaderType))));
}

void SimBootloader::feed(const QByteArray& bytes) {
    switch (m_state) {
    case State::Off:
        break;
    case State::WaitingMagic:
        takeMagic(bytes);
        break;
    case State::Framed:
        m_parser.feed(reinterpret_cast<const quint8*>(bytes.constData()), bytes.size(),
                      [this](FrameParser::Result result) {
                          if (result == FrameParser::FrameReady)
                              onFrame(m_parser.id(), m_parser.payload(), m_parser.length());
                      });
        break;
    case State::Raw:
        for (const char byte : bytes)
            onRawByte(quint8(byte));
        break;
    }
}

// When no match is found, only the last magic.size() - 1 bytes are kept, so a magic split across
// reads is still found. With a 16-byte magic, 15 bytes remain.
void SimBootloader::takeMagic(const QByteArray& bytes) {
    m_magicTail += bytes;
    const int at = m_magicTail.indexOf(m_magic);
    if (at < 0) {
        m_magicTail = m_magicTail.right(m_magic.size() - 1);
        return;
    }
    m_announceTimer.stop();
    m_state = m_options.bootloader == SimOptions::Bootloader::V1 ? State::Raw : State::Framed;
    // The rest is further magic strings, which neither dialogue takes for a command.
    m_magicTail.clear();
}

void SimBootloader::bootReply(quint32 result, quint32 value) {
    Q_EMIT reply(frames::buildDeviceFrame(DeviceMessage::BootReply, le32(result) + le32(value)));
}

// The first eraseFailures erases fail without touching the flash. A successful erase also resets
// the v1 write offset.
bool SimBootloader::erase() {
    if (m_erasesFailed < m_options.eraseFailures) {
        ++m_erasesFailed;
        return false;
    }
    m_flash.fill(char(0xFF));
    m_writeOffset = 0;
    ++m_erases;
    return true;
}

// A block that would run past the end of the flash is not written, but it still counts toward the
// unplug count. unplugDue fires on the one block whose running count equals unplugAfterBlocks.
// Because the count reaches 1 on the first block, a count of 0 never fires.
void SimBootloader::program(quint32 offset, const QByteArray& stored) {
    const QByteArray plain = FirmwareCipher::decipher(stored, m_key);
    if (offset + quint32(plain.size()) <= quint32(m_flash.size()))
        m_flash.replace(int(offset), plain.size(), plain);
    if (++m_blocksProgrammed == m_options.unplugAfterBlocks)
        Q_EMIT unplugDue();
}

quint32 SimBootloader::flashCrc() const {
    // A wrong-CRC module answers the bitwise complement of the real CRC.
    const quint32 crc = FirmwareImage::imageCrc(m_flash, quint32(m_flash.size()));
    return m_options.wrongCrc ? ~crc : crc;
}

// Returns true, meaning withhold, for the first withheldBlockAcks calls, then false for good.
bool SimBootloader::withholdAck() {
    if (m_acksWithheld >= m_options.withheldBlockAcks)
        return false;
    ++m_acksWithheld;
    return true;
}

// Stopping the timer matters when the bootloader reboots while still waiting for its magic.
void SimBootloader::reboot() {
    m_state = State::Off;
    m_announceTimer.stop();
    Q_EMIT rebooted();
}

void SimBootloader::onFrame(quint16 id, const quint8* payload, quint32 length) {
    // Frames after a reboot in the same read reach the application, not the bootloader.
    if (m_state != State::Framed)
        return;
    switch (id) {
    case BootCommand::Sync:
        if (m_options.neverSync)
            break;
        if (m_options.syncReplySpacingMs > 0) {
            // Spaced answers queue one after another. Example: with a spacing of 50 ms, a sync at
            // 1000 ms is answered at 1050 ms. A second sync at 1010 ms is scheduled for max(1050,
            // 1010) + 50 = 1100 ms, that is 90 ms later.
            m_nextSyncReplyMs = qMax(m_nextSyncReplyMs, m_clock.elapsed()) + m_options.syncReplySpacingMs;
            QTimer::singleShot(int(m_nextSyncReplyMs - m_clock.elapsed()), this,
                               [this] { bootReply(BootCommand::kSuccess, 0); });
            break;
        }
        bootReply(BootCommand::kSuccess, 0);
        break;
    case BootCommand::GetSize:
        bootReply(BootCommand::kSuccess, quint32(m_flash.size()));
        break;
    case BootCommand::Erase: {
        // The erase takes effect at once; only its answer is delayed by eraseMs.
        const quint32 result = erase() ? BootCommand::kSuccess : 0;
        if (m_options.eraseMs > 0)
            QTimer::singleShot(m_options.eraseMs, this, [this, result] { bootReply(result, 0); });
        else
            bootReply(result, 0);
        break;
    }
    case BootCommand::ProgramBlock: {
        // The payload holds 64 stored bytes, then a little-endian offset at byte 64 and a count at
        // byte 68. The count is clamped to 64, so at most the stored area is programmed.
        if (length < 71)
            break;
        const quint32 offset = qFromLittleEndian<quint32>(payload + 64);
        const quint16 count = qMin<quint16>(qFromLittleEndian<quint16>(payload + 68), 64);
        program(offset, QByteArray(reinterpret_cast<const char*>(payload), count));
        // A withheld block is still programmed; only its acknowledgement is missing.
        if (withholdAck())
            break;
        QByteArray ack(8, '\0'); // acknowledged id, result, offset
        qToLittleEndian(quint16(BootCommand::ProgramBlock), ack.data());
        qToLittleEndian(offset, ack.data() + 4);
        Q_EMIT reply(frames::buildDeviceFrame(DeviceMessage::Ack, ack));
        break;
    }
    case BootCommand::GetCrc:
        Q_EMIT reply(frames::buildDeviceFrame(DeviceMessage::BootCrcAck,
                                              le32(BootCommand::GetCrc) + le32(flashCrc())));
        break;
    case BootCommand::Reboot:
        reboot();
        break;
    default:
        break;
    }
}

// v1 commands arrive as single bytes, some followed by an argument, and most closed by an end
// byte. Zero bytes before a command are counted as padding.
void SimBootloader::onRawByte(quint8 byte) {
    switch (m_rawStep) {
    case RawStep::Command:
        if (byte == 0) {
            ++m_zeroRun;
            return;
        }
        m_rawCommand = byte;
        if (byte == V1Boot::Program)
            m_rawStep = RawStep::BlockEnd;
        else if (byte == V1Boot::GetSize)
            m_rawStep = RawStep::SizeArgument;
        else if (byte == V1Boot::Version)
            onRawCommand(byte); // answered at once; the host sends the end byte after reading
        else if (byte == V1Boot::Sync || byte == V1Boot::Erase || byte == V1Boot::GetCrc ||
                 byte == V1Boot::Reboot)
            m_rawStep = RawStep::End;
        // The zero count is kept through a Sync byte so its end-byte step can record it; any other
        // command byte clears it.
        if (byte != V1Boot::Sync)
            m_zeroRun = 0;
        return;
    case RawStep::SizeArgument:
        // A wrong argument drops the size request and waits for a new command.
        m_rawStep = byte == V1Boot::GetSizeArgument ? RawStep::End : RawStep::Command;
        return;
    case RawStep::End:
        m_rawStep = RawStep::Command;
        // The zero count is cleared only after the command runs, so Sync has already copied it
        // into m_zerosBeforeSync. A wrong end byte drops the command silently.
        if (byte == V1Boot::End)
            onRawCommand(m_rawCommand);
        m_zeroRun = 0;
        return;
    case RawStep::BlockEnd:
        m_blockEnd = byte;
        m_rawStep = RawStep::BlockLength;
        return;
    case RawStep::BlockLength:
        m_blockLength = byte;
        m_blockData.clear();
        // A zero-length block skips straight to its CRC byte.
        m_rawStep = m_blockLength > 0 ? RawStep::BlockData : RawStep::BlockCrc;
        return;
    case RawStep::BlockData:
        m_blockData.append(char(byte));
        if (m_blockData.size() == m_blockLength)
            m_rawStep = RawStep::BlockCrc;
        return;
    case RawStep::BlockCrc:
        // The CRC verdict is stored now but acted on only when a correct closing byte follows.
        m_blockCrcOk = byte == crc8(reinterpret_cast<const quint8*>(m_blockData.constData()),
                                    quint8(m_blockData.size()));
        m_rawStep = RawStep::BlockClose;
        return;
    case RawStep::BlockClose:
        m_rawStep = RawStep::Command;
        if (byte == V1Boot::End)
            onRawCommand(V1Boot::Program);
        return;
    }
}

void SimBootloader::onRawCommand(quint8 command) {
    const QByteArray ok("\x12\x10", 2);
    switch (command) {
    case V1Boot::Version:
        Q_EMIT reply(le32(kV1Version) + ok);
        break;
    case V1Boot::Sync:
        m_zerosBeforeSync = m_zeroRun;
        if (!m_options.neverSync)
            Q_EMIT reply(ok);
        break;
    case V1Boot::Erase:
        Q_EMIT reply(erase() ? ok : QByteArray(1, char(V1Boot::InSync)) + char(kV1Failed));
        break;
    case V1Boot::Program: {
        if (!m_blockCrcOk) {
            Q_EMIT reply(QByteArray(1, char(V1Boot::InSync)) + char(kV1Failed));
            break;
        }
        // The end byte names the offset after the block; a resend names the one already written.
        const quint32 length = quint32(m_blockData.size());
        // Example: with 128 bytes written and a 64-byte block, a new block names end byte 192. A
        // resend of the previous block names 128, which matches the current offset's low byte. It
        // is then written again at 64, and the write offset stays at 128.
        const bool resend = quint8(m_writeOffset) == m_blockEnd && m_writeOffset >= length &&
                            quint8(m_writeOffset + length) != m_blockEnd;
        const quint32 offset = resend ? m_writeOffset - length : m_writeOffset;
        program(offset, m_blockData);
        m_writeOffset = offset + length;
        // The offset advances even when the acknowledgement is withheld, so the host's resend is
        // recognised by the check above.
        if (!withholdAck())
            Q_EMIT reply(ok);
        break;
    }
    case V1Boot::GetSize:
        Q_EMIT reply(le32(quint32(m_flash.size())) + ok);
        break;
    case V1Boot::GetCrc:
        Q_EMIT reply(le32(flashCrc()));
        break;
    case V1Boot::Reboot:
        reboot();
        break;
    default:
        break;
    }
}
