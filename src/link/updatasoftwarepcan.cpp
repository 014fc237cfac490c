// The PCAN upgrade: the framed bootloader dialogue carried in CAN frames through the PCAN
// adapter. The channel is the link worker's own: the engine runs in that worker's thread, the
// one that opened it, while the worker's CAN reader is stopped.

#include "updatasoftware.h"

#include "pcanbasic.h"

#include "core/appstate.h"
#include "core/bootloaderpatterns.h"
#include "core/log.h"
#include "core/upgradereplies.h"

#include <cstring>

namespace {

constexpr quint8 kErrorTextLanguage = 9;
constexpr int kBlockPauseMs = 30;
const QByteArray kCanMagic = QByteArrayLiteral("TD49XUN_DLPVTBDT");

} // namespace

void UpdataSoftware::canSend(const QByteArray& bytes) {
    for (const QByteArray& piece : frames::cutForCan(bytes)) {
        TPCANMsg message;
        message.ID = m_canTxId;
        message.MSGTYPE = pcan::kMessageExtended;
        message.LEN = quint8(piece.size());
        std::memcpy(message.DATA, piece.constData(), size_t(piece.size()));
        pcan::write(m_request.pcanChannel, message);
    }
    g_sentBytes += quint64(bytes.size());
}

void UpdataSoftware::canSendCommand(quint16 id) {
    canSend(frames::buildLongCommand(id, 0, 0, 0, 0, 0, 0));
}

void UpdataSoftware::canDrain() {
    TPCANMsg message;
    TPCANStatus status;
    while ((status = pcan::read(m_request.pcanChannel, &message)) == pcan::kOk) {
        if (message.ID != m_canRxId)
            continue;
        const int length = qMin<int>(message.LEN, 8);
        g_recvBytes += quint64(length);
        m_canParser.feed(message.DATA, length, [this](FrameParser::Result result) {
            if (result == FrameParser::FrameReady)
                UpgradeReplies::store(m_canSlots, m_canParser.id(), m_canParser.payload(),
                                      m_canParser.length());
        });
    }
    if (status == pcan::kQueueEmpty)
        return;
    QString text;
    if (pcan::errorText(status, kErrorTextLanguage, &text) != pcan::kOk)
        text = QStringLiteral("An error occurred. Error-code's text (%1h) couldn't be retrieved")
                   .arg(QString::number(status, 16).toUpper());
    LOG_DEBUG() << text;
}

int UpdataSoftware::canSync() {
    for (int i = 0; i < 3; ++i) {
        canSendCommand(BootCommand::Sync);
        delay(50);
    }
    m_canSlots.result = 0;
    canDrain();
    return m_canSlots.result == BootCommand::kSuccess ? Ok : NoAnswer;
}

int UpdataSoftware::canErase() {
    canSendCommand(BootCommand::Erase);
    delay(2000);
    m_canSlots.result = 0;
    canDrain();
    return m_canSlots.result == BootCommand::kSuccess ? Ok : NoAnswer;
}

void UpdataSoftware::switchCanIdentifiers() {
    using namespace BootloaderPatterns;
    m_canRxId = kCanSwitchReplyId;
    for (int i = 0; i < 10; ++i) {
        canSend(kCanSwitchRequest);
        delay(50);
    }
    canDrain();
    m_canTxId = kCanClaimId;
    for (int i = 0; i < 10; ++i) {
        canSend(kCanClaim);
        delay(50);
    }
    canDrain();
    m_canRxId = kCanBootReplyId;
    m_canTxId = kCanBootHostId;
}

int UpdataSoftware::canProgram() {
    const qint64 size = m_file.size();
    m_canSlots.ackOffset = kNoOffset;
    m_file.seek(0);
    for (quint32 offset = 0; offset < size; offset += kBlockSize) {
        if (cancelled())
            return Ok;
        const qint64 wanted = qMin<qint64>(kBlockSize, size - offset);
        const QByteArray data = m_file.read(wanted);
        if (data.size() != wanted) {
            LOG_INFO() << "固件文件读取错误";
            return -EIO;
        }
        const QByteArray frame = programBlockFrame(offset, data);
        canSend(frame);
        delay(kBlockPauseMs);
        canDrain();
        for (int resends = 1; m_canSlots.ackOffset != offset; ++resends) {
            if (cancelled())
                return Ok;
            canSync();
            canSend(frame);
            delay(kBlockPauseMs);
            canDrain();
            if (resends > kMaxResends) {
                LOG_INFO() << "sent 100 times";
                return Failed;
            }
        }
        const quint32 done = offset + quint32(data.size());
        progressReport(quint32(float(done) / float(size) * 99.0f), QStringLiteral("升级中..."));
    }
    return Ok;
}

int UpdataSoftware::canVerify() {
    m_canSlots.crcAck = 0;
    for (int i = 0; i < 10; ++i) {
        delay(20);
        canSendCommand(BootCommand::GetCrc);
    }
    delay(1000);
    canDrain();
    LOG_INFO() << "crc = " << m_request.expectedCrc << " crc32_ack = " << m_canSlots.crcAck;
    return m_canSlots.crcAck == m_request.expectedCrc ? Ok : CrcMismatch;
}

int UpdataSoftware::upgradePcan() {
    m_canTxId = m_request.canTxId;
    m_canRxId = m_request.canRxId;
    // One module, as in the serial runs, so the page counts it once it is upgraded.
    m_modulesFound = 1;
    m_finished = 0;
    if (m_canTxId == BootloaderPatterns::kCanSwitchRequestId)
        switchCanIdentifiers();

    for (int i = 0; i < 3; ++i)
        canSend(BootloaderPatterns::batchFrame(BootloaderPatterns::kBatchFirst));
    delay(2000);

    for (int i = 0; i < 10; ++i) {
        canSend(kCanMagic);
        delay(50);
    }
    while (canSync() != Ok) {
        if (cancelled()) {
            cancelReport();
            return Failed;
        }
        canSend(kCanMagic);
        delay(50);
    }

    if (!m_request.filePath.endsWith(".firmware")) {
        failureReport(QStringLiteral("文件命名错误"));
        return Failed;
    }
    if (!openFirmware()) {
        failureReport(QStringLiteral("固件文件打开失败"));
        return FileProblem;
    }

    int ret = Failed;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0 && canSync() != Ok) {
            m_file.close();
            failureReport(QStringLiteral("v2 bootloader无响应"));
            return NoAnswer;
        }
        ret = canErase();
        for (int repeat = 0; repeat < 3 && ret != Ok && !cancelled(); ++repeat)
            ret = canErase();
        if (cancelled())
            break;
        if (ret != Ok)
            continue;
        ret = canProgram();
        if (cancelled())
            break;
        if (ret != Ok)
            continue;
        ret = canVerify();
        if (ret != Ok)
            continue;
        for (int i = 0; i < 10; ++i) {
            canSendCommand(BootCommand::Reboot);
            delay(20);
        }
        delay(20);
        m_finished = 1;
        progressReport(100, QStringLiteral("升级成功"));
        m_file.close();
        return Ok;
    }
    m_file.close();
    if (cancelled()) {
        cancelReport();
        return Failed;
    }
    failureReport(ret == CrcMismatch ? QStringLiteral("校验失败，请重新升级") : QString());
    return ret;
}
