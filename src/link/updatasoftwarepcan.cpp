// The PCAN upgrade: the framed bootloader dialogue carried in CAN frames through the PCAN
// adapter. The channel is the link worker's own: the engine runs in that worker's thread, the
// one that opened it, while the worker's CAN reader is stopped.

#include "updatasoftware.h"

#include "core/appstate.h"
#include "core/bootloaderpatterns.h"
#include "core/log.h"

namespace {
const QByteArray kCanMagic = QByteArrayLiteral("TD49XUN_DLPVTBDT");
} // namespace

// Sends the same bytes count times, each followed by a delay of pauseMs, and stops early on a
// cancel; a count of 10 with 50 ms takes about half a second.
void UpdataSoftware::canRepeat(const QByteArray& bytes, int count, int pauseMs) {
    for (int i = 0; i < count && !cancelled(); ++i) {
        m_can.send(bytes);
        delay(pauseMs);
    }
}

// Three stages: the switch request goes out ten times while replies are awaited on the switch
// reply identifier, then the claim goes out from the claim identifier, and the boot host and reply
// identifiers then serve the rest of the dialogue.
void UpdataSoftware::switchCanIdentifiers() {
    using namespace BootloaderPatterns;
    m_can.setIdentifiers(m_can.txId(), kCanSwitchReplyId);
    canRepeat(kCanSwitchRequest, 10, 50);
    m_can.collect(0, nullptr);
    m_can.setIdentifiers(kCanClaimId, m_can.rxId());
    canRepeat(kCanClaim, 10, 50);
    m_can.collect(0, nullptr);
    m_can.setIdentifiers(kCanBootHostId, kCanBootReplyId);
}

// The file is closed whatever the module run returns, so a failed run leaves no open handle.
int UpdataSoftware::upgradePcan() {
    m_can.setChannel(m_request.pcanChannel);
    m_can.setCountedLink(m_link.linkContext());
    m_can.setIdentifiers(m_request.canTxId, m_request.canRxId);
    // One module, as in the serial runs, so the page counts it once it is upgraded.
    m_modulesFound = 1;
    m_finished = 0;
    const int result = upgradePcanModule();
    m_file.close();
    return result;
}

// The order matters: an identifier switch when the request's transmit identifier is the switch
// request's, three batch-first frames and a 2 s pause, then the magic ten times. Sync then
// repeats, with one more magic per miss, until it answers Ok; only a cancel ends the loop
// otherwise.
int UpdataSoftware::upgradePcanModule() {
    if (cancelled()) {
        cancelReport();
        return Failed;
    }
    if (m_request.canTxId == BootloaderPatterns::kCanSwitchRequestId)
        switchCanIdentifiers();

    for (int i = 0; i < 3; ++i)
        m_can.send(BootloaderPatterns::batchFrame(BootloaderPatterns::kBatchFirst));
    delay(2000);

    canRepeat(kCanMagic, 10, 50);
    BootloaderDialogue dialogue(m_can, DialogueStyle::canChannel(), m_pacing, [this] { return cancelled(); });
    while (dialogue.sync() != Ok) {
        if (cancelled()) {
            cancelReport();
            return Failed;
        }
        canRepeat(kCanMagic, 1, 50);
    }

    // The name and file are checked only after sync, so a bad name is reported with the module
    // already in its bootloader.
    if (!m_request.filePath.endsWith(".firmware")) {
        failureReport(QCoreApplication::translate("UpdataSoftware", "文件命名错误"));
        return Failed;
    }
    if (!openFirmware()) {
        failureReport(QCoreApplication::translate("UpdataSoftware", "固件文件打开失败"));
        return FileProblem;
    }

    int ret = Failed;
    QString cause;
    // Each attempt after the first syncs again; erase gets up to four tries (one plus three
    // repeats). A failing step records its cause and starts the next attempt, so after three
    // attempts the last cause and result are reported.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0 && dialogue.sync() != Ok) {
            if (cancelled())
                break;
            failureReport(QCoreApplication::translate("UpdataSoftware", "v2 bootloader无响应"));
            return NoAnswer;
        }
        ret = dialogue.erase();
        for (int repeat = 0; repeat < 3 && ret != Ok && !cancelled(); ++repeat)
            ret = dialogue.erase();
        if (cancelled())
            break;
        if (ret != Ok) {
            cause = QCoreApplication::translate("UpdataSoftware", "擦除失败");
            continue;
        }
        const qint64 size = m_file.size();
        // Scaled to 99 so 100 appears only on success: 5000 of 10000 bytes gives 49.5, truncated
        // to 49.
        ret = dialogue.program(m_file, [this, size](qint64 done) {
            progressReport(quint32(float(done) / float(size) * 99.0f),
                           QCoreApplication::translate("UpdataSoftware", "升级中..."));
        });
        if (cancelled())
            break;
        if (ret != Ok) {
            cause = QCoreApplication::translate("UpdataSoftware", "烧写失败，请重新升级");
            continue;
        }
        const quint32 moduleCrc = dialogue.requestCrc();
        LOG_INFO() << "crc = " << m_request.expectedCrc << " crc32_ack = " << moduleCrc;
        if (moduleCrc != m_request.expectedCrc) {
            ret = CrcMismatch;
            cause = QCoreApplication::translate("UpdataSoftware", "校验失败，请重新升级");
            continue;
        }
        dialogue.reboot();
        delay(20);
        m_finished = 1;
        progressReport(100, QCoreApplication::translate("UpdataSoftware", "升级成功"));
        return Ok;
    }
    // A cancel that broke out of the loop is reported as a cancel, not with the failure cause.
    if (cancelled()) {
        cancelReport();
        return Failed;
    }
    failureReport(cause);
    return ret;
}
