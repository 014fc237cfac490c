/*
 * Drives one firmware upgrade over a link. run() checks the firmware file, then dispatches on the
 * upgrade mode. The mode handlers combine several pieces: scans that read the port and spot
 * bootloader announcements or bus ids, collect() for request/reply exchanges, enterBootloader(),
 * and flash() for the transfer itself. Every wait calls cancelled(), which latches the first link
 * error. Progress and results go to the pages through a shared report, whose finished and
 * remaining counts come from m_finished and m_modulesFound.
 */
#include "upgradeengine.h"

#include "recvdatahandlemanager.h"

#include "core/bootloaderpatterns.h"
#include "core/commonfunctions.h"
#include "core/firmwarecipher.h"
#include "core/firmwarekey.h"
#include "core/log.h"
#include "core/protocolids.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

using FirmwareImage::Bootloader;

namespace {

// A partly parsed frame longer than this is treated as stuck: the parser is reset before the next
// chunk.
constexpr int kPendingLengthLimit = 150;

struct Announcement {
    Bootloader kind;
    const char* logText;
};
// Each entry pairs a detectable bootloader kind with the line logged on the first detection of the
// run.
constexpr Announcement kAnnouncements[] = {
    {Bootloader::Gd32, "检测到BL类型：G"},
    {Bootloader::At32, "检测到BL类型：A"},
    {Bootloader::Atuu, "检测到BL类型：ATU"},
    {Bootloader::Hc32, "检测到BL类型：H"},
};

} // namespace

// A null control is replaced by a fresh FlashControl, so m_control is never null. The CAN side is
// given the same cancel check as the serial side.
UpgradeEngine::UpgradeEngine(const UpLoadData& request, Link& link, FlashControlPtr control,
                             const Pacing& pacing)
    : m_request(request), m_link(link),
      m_control(control ? std::move(control) : std::make_shared<FlashControl>()), m_pacing(pacing),
      m_slots(*link.replySlots()), m_can([this] { return cancelled(); }) {}

// In Serial and Compatible mode a firmware key problem is reported first. Otherwise a path that is
// not a regular file, or a size that storedSizeProblem rejects, is the problem. The problem is
// reported both as progress at 0 and as a failure.
bool UpgradeEngine::firmwareAcceptable() {
    QString problem;
    if (m_request.upgradeMode == UpgradeMode::Serial || m_request.upgradeMode == UpgradeMode::Compatible)
        FirmwareKey::current(&problem);
    if (problem.isEmpty()) {
        const QFileInfo info(m_request.filePath);
        problem = info.isFile() ? FirmwareImage::storedSizeProblem(info.size())
                                : QCoreApplication::translate("UpgradeEngine", "固件文件打开失败");
    }
    if (problem.isEmpty())
        return true;
    LOG_INFO() << problem << m_request.filePath;
    progressReport(0, problem);
    failureReport(problem);
    return false;
}

int UpgradeEngine::run() {
    // Nothing reaches the module for a file that cannot be an image: an empty one would leave
    // it erased while the CRC of nothing padded with 0xFF matches the erased flash.
    if (m_request.upgradeMode != UpgradeMode::AdapterBitRate && !firmwareAcceptable())
        return FileProblem;
    switch (m_request.upgradeMode) {
    case UpgradeMode::Serial:
        return upload_talon();
    case UpgradeMode::Compatible:
        return upgradeCompatible();
    case UpgradeMode::Batch:
        return batchUpgrade();
    case UpgradeMode::AdapterBitRate:
        return setAdapterBitRate();
    case UpgradeMode::Pcan:
        return upgradePcan();
    default:
        // The CAN-side runs come with the CAN bootloader dialogue; until then the page hears why.
        failureReport(
            QCoreApplication::translate("UpgradeEngine", "不支持的升级模式：%1").arg(m_request.upgradeMode));
        return Failed;
    }
}

// ---- Pauses and reports ----

void UpgradeEngine::delay(int ms) {
    // Checks for a closing application both before and after the paced wait. sleep() checks only
    // before, and its msleep blocks the thread.
    CommonFunctions::exitIfAppClosing();
    CommonFunctions::delayMs(m_pacing.pause(ms));
    CommonFunctions::exitIfAppClosing();
}

void UpgradeEngine::sleep(int ms) {
    CommonFunctions::exitIfAppClosing();
    QThread::msleep(ulong(m_pacing.pause(ms)));
}

bool UpgradeEngine::cancelled() {
    CommonFunctions::exitIfAppClosing();
    // Only the first link error is kept. Once set, cancelled() stays true for the rest of the run,
    // even if the link recovers.
    if (m_linkError.isEmpty()) {
        // In PCAN mode the error comes from the CAN side, otherwise from the serial link.
        m_linkError = m_request.upgradeMode == UpgradeMode::Pcan ? m_can.linkError() : m_link.linkError();
        if (!m_linkError.isEmpty()) {
            LOG_INFO() << "upgrade link failed:" << m_linkError;
        }
    }
    return m_control->cancelRequested() || !m_linkError.isEmpty();
}

int UpgradeEngine::cancelReport() {
    // A link error is a failure, not a user cancel, so it is reported as such and returns Failed.
    if (!m_linkError.isEmpty()) {
        failureReport(m_linkError);
        return Failed;
    }
    statusReport(UpgradeStatus::Cancelled);
    return Cancelled;
}

void UpgradeEngine::progressReport(quint32 percent, const QString& text) {
    m_report.finished = m_finished;
    // Both reports derive remaining from the same two counters. For example, with 5 modules found
    // and 2 finished, remaining is 3.
    m_report.remaining = m_modulesFound - m_finished;
    m_report.progress = percent;
    m_report.status = UpgradeStatus::Running;
    RecvDataHandleManager::instance()->postToPages(PageMessage::UpgradeProgress,
                                                   QVariant::fromValue(m_report), text);
}

void UpgradeEngine::statusReport(quint32 status, const QString& text) {
    m_report.finished = m_finished;
    m_report.remaining = m_modulesFound - m_finished;
    m_report.status = status;
    RecvDataHandleManager::instance()->postToPages(PageMessage::UpgradeProgress,
                                                   QVariant::fromValue(m_report), text);
}

quint32 UpgradeEngine::transferProgress() const {
    if (m_bytesTotal <= 0)
        return 0;
    // Scaled to 99 so the bar never shows 100 during the transfer. For example, 512 of 1024 bytes
    // gives 49.5, truncated to 49. Without a total it shows 0.
    return quint32(float(m_bytesSent) / float(m_bytesTotal) * 99.0f);
}

// ---- Reading the port ----

int UpgradeEngine::readByte(int fullTimeoutMs) {
    const qint64 timeoutMs = m_pacing.timeout(fullTimeoutMs);
    QElapsedTimer clock;
    clock.start();
    // Waits in steps of waitForBytes, checking cancel and the paced time-out between them. A
    // cancel returns -1; a time-out returns TimedOut.
    while (m_link.bytesAvailable() <= 0) {
        if (cancelled())
            return -1;
        if (clock.elapsed() >= timeoutMs)
            return TimedOut;
        m_link.waitForBytes(1);
    }
    return quint8(m_link.readBytes(1).at(0));
}

QByteArray UpgradeEngine::readBytes(int n, int timeoutMs) {
    QByteArray bytes;
    for (int i = 0; i < n; ++i) {
        const int byte = readByte(timeoutMs);
        // Any negative result gives an empty array, and the bytes read so far are dropped. Only a
        // cancel is also reported through cancelReport().
        if (byte < 0) {
            if (cancelled())
                cancelReport();
            return QByteArray();
        }
        bytes.append(char(byte));
    }
    return bytes;
}

void UpgradeEngine::drainInput() {
    // Discards input until a wait for one more byte reports none, which leaves the port quiet
    // before a new exchange.
    do {
        m_link.readBytes(m_link.bytesAvailable());
    } while (m_link.waitForBytes(1));
}

void UpgradeEngine::serialScan(int fullTimeoutMs) {
    serialScanFor(m_pacing.timeout(fullTimeoutMs));
}

void UpgradeEngine::serialScanFor(qint64 timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // Wakes on the first bytes; otherwise looks again every 100 ms for the cancel flag.
    while (m_link.bytesAvailable() <= 0 && clock.elapsed() < timeoutMs && !cancelled())
        m_link.waitForBytes(int(qBound<qint64>(1, timeoutMs - clock.elapsed(), 100)));
    const QByteArray chunk = m_link.readBytes(m_link.bytesAvailable());
    if (m_link.pendingFrameLength() > kPendingLengthLimit)
        m_link.resetParser();
    // The same chunk goes both to the frame parser and to the bootloader detector.
    m_link.parseBytes(chunk);
    feedDetector(chunk);
}

void UpgradeEngine::feedDetector(const QByteArray& chunk) {
    // Detection takes two paths. The byte-wise detector keeps state across chunks. The substring
    // search below looks only inside the current chunk, since m_talonCanUploadRev is replaced each
    // time.
    for (const char byte : chunk)
        m_detector.feed(quint8(byte));
    for (const Announcement& announcement : kAnnouncements) {
        if (!m_detector.take(announcement.kind))
            continue;
        m_seen.seen[int(announcement.kind)] = true;
        if (!m_firstDetectionLogged) {
            m_firstDetectionLogged = true;
            LOG_INFO() << announcement.logText;
        }
        if (!m_quiet) {
            // Reported again on every detection unless m_quiet is set, unlike the log line.
            progressReport(
                0, QCoreApplication::translate("UpgradeEngine", "已收到同步字符串：%1,若长时间不同步请重启")
                       .arg(FirmwareImage::uploaderText(announcement.kind)));
        }
    }
    m_talonCanUploadRev = QString::fromLatin1(chunk);
    LOG_DEBUG() << "m_talonCanUploadRev" << m_talonCanUploadRev;
    for (const Announcement& announcement : kAnnouncements) {
        if (m_talonCanUploadRev.contains(FirmwareImage::uploaderText(announcement.kind)))
            m_seen.seen[int(announcement.kind)] = true;
    }
}

void UpgradeEngine::batchScan(int fullTimeoutMs) {
    batchScanFor(m_pacing.timeout(fullTimeoutMs));
}

void UpgradeEngine::batchScanFor(qint64 timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (m_link.bytesAvailable() <= 0 && clock.elapsed() < timeoutMs && !cancelled())
        m_link.waitForBytes(int(qBound<qint64>(1, timeoutMs - clock.elapsed(), 10)));
    const QByteArray chunk = m_link.readBytes(m_link.bytesAvailable());
    m_link.parseBytes(chunk);
    for (const char byte : chunk) {
        if (const auto id = m_busIdParser.feed(quint8(byte)))
            addBusId(*id);
    }
}

// ---- Framed dialogue over the serial port ----

void UpgradeEngine::send(const QByteArray& bytes) {
    m_link.sendBytes(bytes);
}

void UpgradeEngine::collect(qint64 timeoutMs, const std::function<bool()>& done) {
    // Takes what has already arrived first, then scans until the reply is in, so a reply split
    // over two reads still counts. A reply already in ends it at once: waiting for bytes that
    // are not owed would hold the dialogue for the whole time-out.
    QElapsedTimer clock;
    clock.start();
    qint64 wait = 0;
    for (;;) {
        if (m_request.upgradeMode == UpgradeMode::Batch)
            batchScanFor(wait);
        else
            serialScanFor(wait);
        // A null done returns after one pass. For example, with a 500 ms time-out, the first pass
        // only reads what is buffered. If done() is still false, the next pass waits up to the
        // remaining time, about 500 ms.
        if (!done || done() || clock.elapsed() >= timeoutMs || cancelled())
            return;
        wait = qMax<qint64>(1, timeoutMs - clock.elapsed());
    }
}

BootloaderDialogue UpgradeEngine::serialDialogue() {
    // Batch mode talks to modules on the bus; the other modes talk to the serial port directly.
    const DialogueStyle style = m_request.upgradeMode == UpgradeMode::Batch ? DialogueStyle::busModule()
                                                                            : DialogueStyle::serialPort();
    return BootloaderDialogue(*this, style, m_pacing, [this] { return cancelled(); });
}

FlashRun::Ending UpgradeEngine::flash(BootloaderDialogue& dialogue, const FlashRun::Texts& texts,
                                      const std::function<std::optional<quint32>()>& expectedCrc,
                                      bool reboot) {
    // The bar only rises over a run: a batch's later modules start where the earlier ones ended.
    FlashRun run(
        {dialogue, texts, expectedCrc, reboot}, m_pacing, [this] { return cancelled(); },
        [this](qint64 done, const QString& text) {
            // done counts bytes of the current module only. Adding the earlier modules' bytes
            // gives one running total for the batch.
            m_bytesSent = m_bytesOfEarlierModules + done;
            progressReport(transferProgress(), text);
        });
    return run.run(m_file);
}

std::optional<quint32> UpgradeEngine::imageCrcForFlash(BootloaderDialogue& dialogue) {
    // The image is read from the start; plainImage() also seeks back to 0.
    m_file.seek(0);
    quint32 flashSize = 0;
    // The size request is tried up to 11 times before the retry limit is hit, stopping early on
    // cancel. Without a size there is no expected CRC.
    bool sized = dialogue.getSize(&flashSize) == BootloaderDialogue::Ok;
    for (int retries = 0; !sized && !cancelled(); ++retries) {
        if (retries == 10) {
            dialogue.getSize(&flashSize);
            LOG_INFO() << "请求bootloader固件大小失败";
            return std::nullopt;
        }
        sized = dialogue.getSize(&flashSize) == BootloaderDialogue::Ok;
        if (!sized) {
            LOG_INFO() << "could not read firmware size";
        }
    }
    if (!sized)
        return std::nullopt;
    LOG_INFO() << "fw_size_remote" << flashSize;
    // The CRC is computed over the deciphered image against the flash size the bootloader reports.
    return FirmwareImage::imageCrc(plainImage(), flashSize);
}

int UpgradeEngine::failedEnding(FlashRun::Ending ending, const QString& text) {
    failureReport(text);
    // Only NoAnswer and CrcMismatch keep their own return codes. Every other ending returns
    // Failed.
    switch (ending) {
    case FlashRun::Ending::NoAnswer:
        return NoAnswer;
    case FlashRun::Ending::CrcMismatch:
        return CrcMismatch;
    default:
        return Failed;
    }
}

// ---- Entering the bootloader ----

int UpgradeEngine::enterBootloader() {
    // An adapter that upgrades itself is sent text commands and has its link timers restarted.
    // None of the reset frames below are sent.
    if (m_request.selfUpgradeAdapter) {
        for (int i = 0; i < 3; ++i) {
            m_link.sendBytes("AT+CG\r\n");
            delay(10);
        }
        m_link.sendBytes("EV+QFV_XZRRQVWN_RRR_UH_OBS\r\n");
        delay(10);
        m_link.restartTimers();
        return Ok;
    }
    using namespace BootloaderPatterns;
    // Each step is sent four times and followed by the pause with the same index. The loop bound,
    // steps and pauses must stay the same length, five.
    const std::function<void()> steps[] = {
        [this] {
            for (int i = 0; i < 4; ++i)
                m_link.sendBytes(legacyResetFrame(0));
        },
        [this] {
            for (int i = 0; i < 4; ++i)
                m_link.sendBytes(legacyResetFrame(1));
        },
        [this] {
            for (int i = 0; i < 4; ++i)
                m_link.sendLongFrame(enterBootloaderFrame());
        },
        [this] {
            for (int i = 0; i < 4; ++i)
                m_link.sendUserConfig(kUserConfigCommand, kUserConfigParameter);
        },
        [this] {
            for (int i = 0; i < 4; ++i)
                m_link.sendLongFrame(batchFrame(kBatchFirst));
            for (int i = 0; i < 4; ++i)
                m_link.sendLongFrame(batchFrame(kBatchSecond));
        },
    };
    const int pauses[] = {20, 20, 20, 20, 1000};
    for (int i = 0; i < 5; ++i) {
        // Cancel is checked before each step, so a cancelled run sends nothing further.
        if (cancelled()) {
            return cancelReport();
        }
        steps[i]();
        sleep(pauses[i]);
    }
    return Ok;
}

int UpgradeEngine::openFirmware() {
    // Closing first lets a second call reopen the file from the current request path.
    m_file.close();
    m_file.setFileName(m_request.filePath);
    if (m_file.open(QIODevice::ReadOnly))
        return Ok;
    LOG_INFO() << "failed to open" << m_request.filePath;
    failureReport(QCoreApplication::translate("UpgradeEngine", "固件文件打开失败"));
    return FileProblem;
}

QByteArray UpgradeEngine::plainImage() {
    m_file.seek(0);
    // The whole file is read into memory and deciphered with the current firmware key. The
    // position is put back at 0, so later reads of m_file start from the beginning.
    const QByteArray plain = FirmwareCipher::decipher(m_file.readAll(), FirmwareKey::current(nullptr));
    m_file.seek(0);
    LOG_DEBUG() << "file " << plain.size();
    return plain;
}
