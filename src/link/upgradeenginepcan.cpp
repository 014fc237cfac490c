// The PCAN upgrade: the framed bootloader dialogue carried in CAN frames through the PCAN
// adapter. The channel is the link worker's own: the engine runs in that worker's thread, the
// one that opened it, while the worker's CAN reader is stopped.

#include "upgradeengine.h"

#include "core/bootloaderpatterns.h"
#include "core/log.h"

namespace {
// The entry magic for the bootloader over CAN, sent in CAN frames of 8 bytes.
const QByteArray kCanMagic = QByteArrayLiteral("TD49XUN_DLPVTBDT");

// Only the block text is set; every other FlashRun text keeps its default.
FlashRun::Texts canTexts() {
    FlashRun::Texts texts;
    texts.blockDone = QT_TRANSLATE_NOOP("UpgradeEngine", "升级中...");
    return texts;
}
} // namespace

void UpgradeEngine::canRepeat(const QByteArray& bytes, int count, int pauseMs) {
    // A cancel ends the repeats early, so callers check cancelled() themselves afterwards.
    for (int i = 0; i < count && !cancelled(); ++i) {
        m_can.send(bytes);
        delay(pauseMs);
    }
}

void UpgradeEngine::switchCanIdentifiers() {
    using namespace BootloaderPatterns;
    // The first step keeps the send ID and listens on the switch reply ID while the switch request
    // goes out ten times 50 ms apart. The claim step then changes only the send ID. The last step
    // sets the pair that the bootloader dialogue uses.
    m_can.setIdentifiers(m_can.txId(), kCanSwitchReplyId);
    canRepeat(kCanSwitchRequest, 10, 50);
    m_can.collect(0, nullptr);
    m_can.setIdentifiers(kCanClaimId, m_can.rxId());
    canRepeat(kCanClaim, 10, 50);
    m_can.collect(0, nullptr);
    m_can.setIdentifiers(kCanBootHostId, kCanBootReplyId);
}

int UpgradeEngine::upgradePcan() {
    m_can.setChannel(m_request.pcanChannel);
    // The link's own record is counted, so the bytes of the CAN channel appear in the link's byte
    // counters.
    m_can.setCountedLink(m_link.linkContext());
    m_can.setIdentifiers(m_request.canTxId, m_request.canRxId);
    // One module, as in the serial runs, so the page counts it once it is upgraded.
    m_modulesFound = 1;
    m_finished = 0;
    const int result = upgradePcanModule();
    // The file is closed here on every ending of upgradePcanModule.
    m_file.close();
    return result;
}

int UpgradeEngine::upgradePcanModule() {
    if (cancelled())
        return cancelReport();
    // The identifier switch runs only when the requested send ID is the switch request ID;
    // otherwise the request's own pair is kept.
    if (m_request.canTxId == BootloaderPatterns::kCanSwitchRequestId)
        switchCanIdentifiers();

    for (int i = 0; i < 3; ++i)
        m_can.send(BootloaderPatterns::batchFrame(BootloaderPatterns::kBatchFirst));
    delay(2000);

    canRepeat(kCanMagic, 10, 50);
    // The dialogue runs on the PCAN channel and uses the engine's cancel test, so a cancel or a
    // failed link breaks its waits.
    BootloaderDialogue dialogue(m_can, DialogueStyle::canChannel(), m_pacing, [this] { return cancelled(); });
    // The sync has no time limit: each failed attempt sends the magic once more, until the module
    // answers or the run is cancelled.
    while (dialogue.sync() != Ok) {
        if (cancelled())
            return cancelReport();
        canRepeat(kCanMagic, 1, 50);
    }

    if (!m_request.filePath.endsWith(".firmware")) {
        failureReport(QCoreApplication::translate("UpgradeEngine", "文件命名错误"));
        return Failed;
    }
    if (const int opened = openFirmware(); opened != Ok)
        return opened;

    m_bytesTotal = m_file.size();
    const quint32 expectedCrc = m_request.expectedCrc;
    // The expected CRC comes from the request, and the module is rebooted by FlashRun itself once
    // the CRC matches.
    const FlashRun::Ending ending = flash(
        dialogue, canTexts(), [expectedCrc] { return expectedCrc; }, true);
    switch (ending) {
    case FlashRun::Ending::Flashed:
        m_finished = 1;
        progressReport(100, QCoreApplication::translate("UpgradeEngine", "升级成功"));
        return Ok;
    case FlashRun::Ending::Cancelled:
        return cancelReport();
    case FlashRun::Ending::EraseFailed:
        return failedEnding(ending, QCoreApplication::translate("UpgradeEngine", "擦除失败"));
    case FlashRun::Ending::NoAnswer:
        return failedEnding(ending, QCoreApplication::translate("UpgradeEngine", "v2 bootloader无响应"));
    case FlashRun::Ending::CrcMismatch:
        return failedEnding(ending, QCoreApplication::translate("UpgradeEngine", "校验失败，请重新升级"));
    // ProgramFailed and SizeUnknown fall through to the shared program failure report after the
    // switch.
    case FlashRun::Ending::ProgramFailed:
    case FlashRun::Ending::SizeUnknown:
        break;
    }
    return failedEnding(ending, QCoreApplication::translate("UpgradeEngine", "烧写失败，请重新升级"));
}
