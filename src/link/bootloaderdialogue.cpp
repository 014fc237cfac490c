/*
 * Carries out the bootloader's command dialogue over a BootTransport. Commands are framed, sent
 * with pauses scaled by the Pacing, and answered through the transport's reply slots, which
 * collect() fills. askResult() serves sync, getSize and erase: it counts result replies so that
 * the late answers to repeated commands are drained. program() sends the image in 64-byte blocks
 * and resends each one, with a sync before it, until its offset is acknowledged. Each step resets
 * the slot fields it reads before it sends.
 */
#include "bootloaderdialogue.h"

#include "core/commonfunctions.h"
#include "core/frames.h"
#include "core/log.h"
#include "core/protocolids.h"

#include <QIODevice>
#include <QtEndian>

namespace {
// A sentinel offset: when ackOffset differs from it, an acknowledge has arrived since the block
// was sent.
constexpr quint32 kNoOffset = 1000000;
} // namespace

// The serial port and the bus module both use the defaults as they stand.
DialogueStyle DialogueStyle::serialPort() {
    return DialogueStyle{};
}

DialogueStyle DialogueStyle::busModule() {
    return DialogueStyle{};
}

DialogueStyle DialogueStyle::canChannel() {
    DialogueStyle style;
    // On CAN each command is sent first and then paused after, and a block's 101st resend still
    // goes out before the run fails.
    style.pauseBeforeCommand = false;
    // The CAN queue is read after each pause; the waits only cover a reply still on its way.
    style.syncWaitMs = 50;
    style.sizeWaitMs = 50;
    style.eraseWaitMs = 50;
    style.blockPauseMs = 30;
    style.blockWaitMs = 30;
    style.crcWaitMs = 50;
    style.resendLimitBeforeSend = false;
    return style;
}

BootloaderDialogue::BootloaderDialogue(BootTransport& transport, const DialogueStyle& style,
                                       const Pacing& pacing, std::function<bool()> stopped)
    : m_transport(transport), m_slots(transport.replySlots()), m_style(style), m_pacing(pacing),
      m_stopped(std::move(stopped)) {}

// Every value is zero, so the id alone tells the commands apart.
QByteArray BootloaderDialogue::commandFrame(quint16 id) {
    return frames::buildLongCommand(id, 0, 0, 0, 0, 0, 0);
}

QByteArray BootloaderDialogue::programBlockFrame(quint32 offset, const QByteArray& data) {
    // 64 data bytes, u32 offset, u16 count of data bytes, a zero: 71 bytes.
    QByteArray payload = data.leftJustified(kBlockSize, '\0', true);
    char offsetBytes[4];
    qToLittleEndian(offset, offsetBytes);
    char countBytes[2];
    qToLittleEndian(quint16(data.size()), countBytes);
    payload.append(offsetBytes, 4).append(countBytes, 2).append('\0');
    return frames::buildFrame(frames::kHostSync1, frames::kHostSync2, BootCommand::ProgramBlock, payload);
}

void BootloaderDialogue::pause(int ms) {
    // Checked before and after the pause, so a quitting program is noticed on either side of it.
    CommonFunctions::exitIfAppClosing();
    CommonFunctions::delayMs(m_pacing.pause(ms));
    CommonFunctions::exitIfAppClosing();
}

int BootloaderDialogue::askResult(quint16 id, int times, bool pauseFirst, int pauseMs, int waitMs) {
    // Whatever came in before belongs to earlier commands.
    m_transport.collect(0, nullptr);
    // Replies are counted, not just read: before marks how many result replies had already come,
    // so only a reply to these sends is taken.
    const quint32 before = m_slots.resultReplies;
    m_slots.result = 0;
    const QByteArray frame = commandFrame(id);
    // pauseFirst sets the order. For example, a serial sync with times 3 and a 50 ms pause goes
    // pause, send three times, about 150 ms in all before the wait.
    for (int i = 0; i < times; ++i) {
        if (pauseFirst)
            pause(pauseMs);
        m_transport.send(frame);
        if (!pauseFirst)
            pause(pauseMs);
    }
    const qint64 wait = m_pacing.timeout(waitMs);
    m_transport.collect(wait, [this, before] { return m_slots.resultReplies > before; });
    // Either no reply within the wait, or a latest result other than success, gives NoAnswer.
    if (m_slots.resultReplies == before || m_slots.result != BootCommand::kSuccess) {
        LOG_DEBUG() << "收到的同步指令：" << m_slots.result;
        return NoAnswer;
    }
    // Every command sent is answered: the answers still owed are taken here, so none of them
    // is later read as the answer to the next command.
    const quint32 owed = before + quint32(times);
    // The first answer's value is kept across the drain and put back, with the result forced to
    // success. For example, with before 4 and times 3 the drain waits for reply 7.
    const quint32 value = m_slots.value;
    m_transport.collect(wait, [this, owed] { return m_slots.resultReplies >= owed; });
    m_slots.result = BootCommand::kSuccess;
    m_slots.value = value;
    return Ok;
}

int BootloaderDialogue::sync() {
    return askResult(BootCommand::Sync, 3, m_style.pauseBeforeCommand, m_style.commandPauseMs,
                     m_style.syncWaitMs);
}

int BootloaderDialogue::getSize(quint32* size) {
    // GetSize always sends first and then pauses 20 ms, whatever the style says.
    const int result = askResult(BootCommand::GetSize, 3, false, 20, m_style.sizeWaitMs);
    if (result == Ok)
        *size = m_slots.value;
    return result;
}

int BootloaderDialogue::erase() {
    return askResult(BootCommand::Erase, 1, false, m_style.erasePauseMs, m_style.eraseWaitMs);
}

bool BootloaderDialogue::sendBlock(const QByteArray& frame, quint32 offset) {
    // The sentinel is set before the send, so an acknowledge left over from an earlier block is
    // not taken for this one.
    m_slots.ackOffset = kNoOffset;
    m_transport.send(frame);
    pause(m_style.blockPauseMs);
    m_transport.collect(m_pacing.timeout(m_style.blockWaitMs),
                        [this] { return m_slots.ackOffset != kNoOffset; });
    return m_slots.ackOffset == offset;
}

int BootloaderDialogue::program(QIODevice& file, const std::function<void(qint64)>& blockDone) {
    const qint64 size = file.size();
    file.seek(0);
    qint64 done = 0;
    // Each pass reads min(64, remaining) bytes. For example, a 130-byte file gives blocks at
    // offsets 0, 64 and 128 of 64, 64 and 2 bytes.
    for (quint32 offset = 0; offset < size; offset += kBlockSize) {
        // A stop returns Ok; the caller's own flags tell a stop from a finished image.
        if (m_stopped())
            return Ok;
        const qint64 wanted = qMin<qint64>(kBlockSize, size - offset);
        const QByteArray data = file.read(wanted);
        // A short read ends with -EIO, and no further blocks are sent.
        if (data.size() != wanted) {
            LOG_INFO() << "固件文件读取错误";
            return -EIO;
        }
        const QByteArray frame = programBlockFrame(offset, data);
        bool acknowledged = sendBlock(frame, offset);
        LOG_DEBUG() << "[recv data]" << data.size() << m_slots.ackOffset << offset;
        // Resend n is the nth retry. With resendLimitBeforeSend, resend 101 fails before it is
        // sent; otherwise it is sent and then fails whatever its answer.
        for (int resends = 1; !acknowledged; ++resends) {
            if (m_stopped())
                return Ok;
            const bool overLimit = resends > kMaxResends;
            if (overLimit && m_style.resendLimitBeforeSend) {
                LOG_INFO() << "sent 100 times";
                return Failed;
            }
            sync();
            acknowledged = sendBlock(frame, offset);
            LOG_DEBUG() << "[again recv data] number = " << resends;
            if (overLimit) {
                LOG_INFO() << "sent 100 times";
                return Failed;
            }
        }
        // done counts data bytes, not frame bytes, so the last report equals the file size.
        done += data.size();
        if (blockDone)
            blockDone(done);
    }
    return Ok;
}

quint32 BootloaderDialogue::requestCrc() {
    // 0 stands for no answer, so a CRC of 0 from the module reads as none.
    m_slots.crcAck = 0;
    const QByteArray frame = commandFrame(BootCommand::GetCrc);
    for (int i = 0; i < kCrcRequests; ++i) {
        pause(20);
        m_transport.send(frame);
    }
    // A fixed one-second pause, scaled by the pacing, comes before the replies are collected.
    pause(1000);
    m_transport.collect(m_pacing.timeout(m_style.crcWaitMs), [this] { return m_slots.crcAck != 0; });
    return m_slots.crcAck;
}

void BootloaderDialogue::reboot() {
    const QByteArray frame = commandFrame(BootCommand::Reboot);
    // No reply is collected: the command is only sent ten times, 20 ms apart.
    for (int i = 0; i < kRebootCommands; ++i) {
        m_transport.send(frame);
        pause(20);
    }
}
