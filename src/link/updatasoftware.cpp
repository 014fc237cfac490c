/*
 * Carries out one firmware request over a Link, chosen by upgradeMode. Serial mode resets the
 * module into its bootloader, learns the bootloader kind from announcements in the incoming bytes,
 * and sends an entry magic until the v2 dialogue syncs. It then erases, programs and checks by CRC
 * with retries before rebooting the module. Compatible mode does the same with single-byte v1
 * commands at kV1Baud. Progress goes to the pages as UpgradeProgress messages. cancelled() is
 * polled throughout and turns a link error into a cancel, and m_pacing scales every pause and
 * time-out.
 */
#include "updatasoftware.h"

#include "recvdatahandlemanager.h"

#include "core/appstate.h"
#include "core/bootloaderpatterns.h"
#include "core/commonfunctions.h"
#include "core/crc.h"
#include "core/firmwarecipher.h"
#include "core/firmwarekey.h"
#include "core/frames.h"
#include "core/log.h"
#include "core/protocolids.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

using FirmwareImage::Bootloader;

namespace {

constexpr qint32 kV1Baud = 256000;
constexpr qint64 kSyncPatienceMs = 6000000;
constexpr int kPendingLengthLimit = 150;
const QByteArray kV1Magic = QByteArrayLiteral("BLD_OHTWZ_XDNUGF");

struct Announcement {
    Bootloader kind;
    const char* logText;
};
// Checked in this order; only the first kind detected in a run is logged.
constexpr Announcement kAnnouncements[] = {
    {Bootloader::Gd32, "检测到BL类型：G"},
    {Bootloader::At32, "检测到BL类型：A"},
    {Bootloader::Atuu, "检测到BL类型：ATU"},
    {Bootloader::Hc32, "检测到BL类型：H"},
};

// Copies each value as one byte, in order.
QByteArray v1Command(std::initializer_list<quint8> bytes) {
    QByteArray command;
    for (const quint8 byte : bytes)
        command.append(char(byte));
    return command;
}

} // namespace

// The link's reply slots are dereferenced here, so the link must have them. The CAN helper gets
// the same cancel check as the serial path.
UpdataSoftware::UpdataSoftware(const UpLoadData& request, Link& link, const Pacing& pacing)
    : m_request(request), m_link(link), m_pacing(pacing), m_slots(*link.replySlots()),
      m_can([this] { return cancelled(); }) {}

bool UpdataSoftware::firmwareAcceptable() {
    QString problem;
    // The key is required only for Serial and Compatible; FirmwareKey::current reports its problem
    // through the pointer.
    if (m_request.upgradeMode == UpgradeMode::Serial || m_request.upgradeMode == UpgradeMode::Compatible)
        FirmwareKey::current(&problem);
    if (problem.isEmpty()) {
        const QFileInfo info(m_request.filePath);
        // With the key accepted, a missing path gets the open-failure text and an existing file is
        // judged by its size. Any problem is sent both as progress and as failure.
        problem = info.isFile() ? FirmwareImage::storedSizeProblem(info.size())
                                : QCoreApplication::translate("UpdataSoftware", "固件文件打开失败");
    }
    if (problem.isEmpty())
        return true;
    LOG_INFO() << problem << m_request.filePath;
    progressReport(0, problem);
    failureReport(problem);
    return false;
}

int UpdataSoftware::run() {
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
            QCoreApplication::translate("UpdataSoftware", "不支持的升级模式：%1").arg(m_request.upgradeMode));
        return Failed;
    }
}

// ---- Pauses and reports ----

void UpdataSoftware::delay(int ms) {
    CommonFunctions::exitIfAppClosing();
    // Checks for the application closing before and after the paced wait, so a long pause cannot
    // outlast shutdown.
    CommonFunctions::delayMs(m_pacing.pause(ms));
    CommonFunctions::exitIfAppClosing();
}

void UpdataSoftware::sleep(int ms) {
    CommonFunctions::exitIfAppClosing();
    // Blocks the thread for the paced time with only the check before it.
    QThread::msleep(ulong(m_pacing.pause(ms)));
}

bool UpdataSoftware::cancelled() {
    CommonFunctions::exitIfAppClosing();
    // The first link error is latched and logged once; later calls reuse it.
    if (m_linkError.isEmpty()) {
        m_linkError = m_request.upgradeMode == UpgradeMode::Pcan ? m_can.linkError() : m_link.linkError();
        if (!m_linkError.isEmpty()) {
            LOG_INFO() << "upgrade link failed:" << m_linkError;
        }
    }
    // Either the user's cancel flag or a link error counts as cancelled.
    return g_upgradeCancel || !m_linkError.isEmpty();
}

void UpdataSoftware::cancelReport() {
    // A plain cancel reports the Cancelled status; a link failure is reported as a failure with
    // its text.
    if (m_linkError.isEmpty())
        statusReport(UpgradeStatus::Cancelled);
    else
        failureReport(m_linkError);
}

void UpdataSoftware::progressReport(quint32 percent, const QString& text) {
    m_report.finished = m_finished;
    // Remaining is the number of modules found but not yet finished.
    m_report.remaining = m_modulesFound - m_finished;
    m_report.progress = percent;
    m_report.status = UpgradeStatus::Running;
    RecvDataHandleManager::instance()->postToPages(PageMessage::UpgradeProgress,
                                                   QVariant::fromValue(m_report), text);
}

void UpdataSoftware::statusReport(quint32 status, const QString& text) {
    m_report.finished = m_finished;
    m_report.remaining = m_modulesFound - m_finished;
    m_report.status = status;
    RecvDataHandleManager::instance()->postToPages(PageMessage::UpgradeProgress,
                                                   QVariant::fromValue(m_report), text);
}

quint32 UpdataSoftware::transferProgress() const {
    if (m_bytesTotal <= 0)
        return 0;
    // Scaled to 99, so only an explicit success report shows 100: 512 of 1024 bytes gives 49.
    return quint32(float(m_bytesSent) / float(m_bytesTotal) * 99.0f);
}

// ---- Reading the port ----

int UpdataSoftware::readByte(int fullTimeoutMs) {
    // Returns the byte (0–255), -1 when cancelled, or TimedOut once the paced time runs out.
    const qint64 timeoutMs = m_pacing.timeout(fullTimeoutMs);
    QElapsedTimer clock;
    clock.start();
    while (m_link.bytesAvailable() <= 0) {
        if (cancelled())
            return -1;
        if (clock.elapsed() >= timeoutMs)
            return TimedOut;
        m_link.waitForBytes(1);
    }
    return quint8(m_link.readBytes(1).at(0));
}

QByteArray UpdataSoftware::readBytes(int n, int timeoutMs) {
    QByteArray bytes;
    for (int i = 0; i < n; ++i) {
        const int byte = readByte(timeoutMs);
        if (byte < 0) {
            // Only a cancel is reported here; a time-out just yields an empty result.
            if (cancelled())
                cancelReport();
            return QByteArray();
        }
        bytes.append(char(byte));
    }
    return bytes;
}

void UpdataSoftware::drainInput() {
    // Keeps reading while waitForBytes(1) says more arrived, so bytes still in flight are thrown
    // away too.
    do {
        m_link.readBytes(m_link.bytesAvailable());
    } while (m_link.waitForBytes(1));
}

void UpdataSoftware::serialScan(int fullTimeoutMs) {
    serialScanFor(m_pacing.timeout(fullTimeoutMs));
}

void UpdataSoftware::serialScanFor(qint64 timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // Wakes on the first bytes; otherwise looks again every 100 ms for the cancel flag.
    while (m_link.bytesAvailable() <= 0 && clock.elapsed() < timeoutMs && !cancelled())
        m_link.waitForBytes(int(qBound<qint64>(1, timeoutMs - clock.elapsed(), 100)));
    const QByteArray chunk = m_link.readBytes(m_link.bytesAvailable());
    // A frame still pending past 150 bytes is dropped, so junk in the stream cannot stall the
    // frame parser.
    if (m_link.pendingFrameLength() > kPendingLengthLimit)
        m_link.resetParser();
    m_link.parseBytes(chunk);
    // The same bytes go both to the frame parser and to the bootloader detector.
    feedDetector(chunk);
}

void UpdataSoftware::feedDetector(const QByteArray& chunk) {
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
        // m_quiet keeps the entry phase of upload_talon from posting progress for each
        // announcement.
        if (!m_quiet) {
            progressReport(
                0, QCoreApplication::translate("UpdataSoftware", "已收到同步字符串：%1,若长时间不同步请重启")
                       .arg(FirmwareImage::uploaderText(announcement.kind)));
        }
    }
    // The chunk's own text is searched too, but only within this one read, so text split across
    // two reads is caught only by the detector.
    m_talonCanUploadRev = QString::fromLatin1(chunk);
    LOG_DEBUG() << "m_talonCanUploadRev" << m_talonCanUploadRev;
    for (const Announcement& announcement : kAnnouncements) {
        if (m_talonCanUploadRev.contains(FirmwareImage::uploaderText(announcement.kind)))
            m_seen.seen[int(announcement.kind)] = true;
    }
}

void UpdataSoftware::batchScan(int fullTimeoutMs) {
    batchScanFor(m_pacing.timeout(fullTimeoutMs));
}

void UpdataSoftware::batchScanFor(qint64 timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (m_link.bytesAvailable() <= 0 && clock.elapsed() < timeoutMs && !cancelled())
        m_link.waitForBytes(int(qBound<qint64>(1, timeoutMs - clock.elapsed(), 10)));
    const QByteArray chunk = m_link.readBytes(m_link.bytesAvailable());
    m_link.parseBytes(chunk);
    for (const char byte : chunk) {
        // Every module id completed by these bytes is added.
        if (const auto id = m_busIdParser.feed(quint8(byte)))
            addBusId(*id);
    }
}

// ---- Framed dialogue over the serial port ----

void UpdataSoftware::send(const QByteArray& bytes) {
    m_link.sendBytes(bytes);
}

void UpdataSoftware::collect(qint64 timeoutMs, const std::function<bool()>& done) {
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
        // The first pass waits 0 ms and takes only what is already in. A null done means a single
        // pass.
        if (!done || done() || clock.elapsed() >= timeoutMs || cancelled())
            return;
        // At least 1 ms, so a pass never becomes a zero wait before the time-out.
        wait = qMax<qint64>(1, timeoutMs - clock.elapsed());
    }
}

BootloaderDialogue UpdataSoftware::serialDialogue() {
    // Batch uses the bus-module style; every other mode talks to the serial port.
    const DialogueStyle style = m_request.upgradeMode == UpgradeMode::Batch ? DialogueStyle::busModule()
                                                                            : DialogueStyle::serialPort();
    return BootloaderDialogue(*this, style, m_pacing, [this] { return cancelled(); });
}

int UpdataSoftware::program(BootloaderDialogue& dialogue) {
    LOG_INFO() << "正在升级，请等待";
    // Counting resumes after the earlier modules' bytes, so a batch's progress never falls back.
    m_bytesSent = m_bytesOfEarlierModules;
    // The bar only rises over a run: a batch's later modules start where the earlier ones ended.
    progressReport(transferProgress(), QCoreApplication::translate("UpdataSoftware", "开始升级..."));
    return dialogue.program(m_file, [this](qint64 done) {
        m_bytesSent = m_bytesOfEarlierModules + done;
        progressReport(transferProgress(), QCoreApplication::translate("UpdataSoftware", "正在升级..."));
    });
}

int UpdataSoftware::verify(BootloaderDialogue& dialogue) {
    LOG_INFO() << "verify...";
    m_file.seek(0);
    quint32 flashSize = 0;
    bool sized = dialogue.getSize(&flashSize) == BootloaderDialogue::Ok;
    // Retries the size request while not cancelled; on the tenth retry one more request is sent
    // and its answer is not used before returning Failed.
    for (int retries = 0; !sized && !cancelled(); ++retries) {
        if (retries == 10) {
            dialogue.getSize(&flashSize);
            LOG_INFO() << "请求bootloader固件大小失败";
            return Failed;
        }
        sized = dialogue.getSize(&flashSize) == BootloaderDialogue::Ok;
        if (!sized) {
            LOG_INFO() << "could not read firmware size";
        }
    }
    // Reached only when cancelled before a size arrived.
    if (!sized)
        return Failed;
    LOG_INFO() << "fw_size_remote" << flashSize;
    // The CRC covers the deciphered image over the flash size the module reported, and is compared
    // with the module's own CRC.
    const quint32 crc = FirmwareImage::imageCrc(plainImage(), flashSize);
    const quint32 moduleCrc = dialogue.requestCrc();
    LOG_INFO() << "sum = " << crc << " crc32_ack = " << moduleCrc;
    if (crc != moduleCrc)
        return CrcMismatch;
    LOG_INFO() << "升级完成";
    return Ok;
}

// ---- Entering the bootloader ----

int UpdataSoftware::enterBootloader() {
    // An adapter upgrading itself gets three AT commands and one command string instead of the
    // module reset steps.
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
    // Five steps, each sending its frames four times, with pauses of 20, 20, 20, 20 and 1000 ms.
    // Cancel is checked before each step.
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
        if (cancelled()) {
            cancelReport();
            return Failed;
        }
        steps[i]();
        sleep(pauses[i]);
    }
    return Ok;
}

bool UpdataSoftware::openFirmware() {
    // Closed first, so a second run reopens from the request's path.
    m_file.close();
    m_file.setFileName(m_request.filePath);
    return m_file.open(QIODevice::ReadOnly);
}

QByteArray UpdataSoftware::plainImage() {
    m_file.seek(0);
    // Deciphered with the current key; the seeks leave the file at 0 for later reads.
    const QByteArray plain = FirmwareCipher::decipher(m_file.readAll(), FirmwareKey::current(nullptr));
    m_file.seek(0);
    LOG_DEBUG() << "file " << plain.size();
    return plain;
}

// ---- Mode 1: serial upgrade ----

int UpdataSoftware::upload_talon() {
    m_quiet = true;
    if (enterBootloader() != Ok)
        return Failed;
    // Two paced scans, 100 then 2000 ms, catch the bootloader's announcements while progress stays
    // quiet.
    serialScan(100);
    serialScan(2000);
    m_quiet = false;

    LOG_INFO() << "升级时使用的波特率：" << m_request.baudRate;
    // Only these rates switch the port; any other request keeps the current rate.
    if (QList<quint32>{115200, 230400, 460800, 921600, 1500000}.contains(m_request.baudRate))
        m_link.setBaudRate(qint32(m_request.baudRate));

    m_modulesFound = 1;
    m_finished = 0;
    m_bytesSent = 0;
    LOG_INFO() << "upload_talon";
    if (!openFirmware()) {
        LOG_INFO() << "failed to open" << m_request.filePath;
        failureReport(QCoreApplication::translate("UpdataSoftware", "固件文件打开失败"));
        return FileProblem;
    }
    if (cancelled()) {
        cancelReport();
        return Failed;
    }

    // Padded to 16 bytes with zeros, so bytes 5 and 6 exist even for a shorter image.
    const QByteArray header = plainImage().left(16).leftJustified(16, '\0');
    LOG_DEBUG() << "file_buf[6]" << quint8(header[6]);
    const quint8 byte5 = quint8(header[5]);
    const quint8 byte6 = quint8(header[6]);
    // Bytes 5 and 6, together with the kinds seen, decide the type text and whether the image is
    // refused.
    const FirmwareImage::TypeCheck type = FirmwareImage::checkType(byte5, byte6, m_seen);
    if (!type.typeText.isEmpty())
        progressReport(0, type.typeText);
    if (!type.refusalText.isEmpty()) {
        progressReport(0, type.refusalText);
        delay(500);
        failureReport(type.refusalText);
        return FileProblem;
    }

    const QByteArray magic = FirmwareImage::entryMagic(m_request.selfUpgradeAdapter, m_seen, byte5, byte6);
    LOG_INFO() << "magic" << magic;
    // The entry magic goes out ten times, 50 ms apart, before the first sync.
    for (int i = 0; i < 10; ++i) {
        if (cancelled()) {
            cancelReport();
            return Failed;
        }
        m_link.sendBytes(magic);
        delay(50);
    }

    BootloaderDialogue dialogue = serialDialogue();
    progressReport(0, QCoreApplication::translate("UpdataSoftware", "等待v2 bootloader同步,若不同步请重启"));
    delay(50);
    QElapsedTimer patience;
    patience.start();
    int ret = dialogue.sync();
    delay(50);
    // Each failed sync sends five more magics 100 ms apart and syncs again, until the paced
    // kSyncPatienceMs has passed.
    while (ret != Ok) {
        if (cancelled()) {
            cancelReport();
            return Failed;
        }
        if (patience.elapsed() >= m_pacing.timeout(kSyncPatienceMs)) {
            progressReport(0, QCoreApplication::translate("UpdataSoftware", "v2 bootloader无响应"));
            delay(10);
            failureReport(QCoreApplication::translate("UpdataSoftware", "v2 bootloader无响应"));
            return ret;
        }
        for (int i = 0; i < 5; ++i) {
            m_link.sendBytes(magic);
            delay(100);
        }
        ret = dialogue.sync();
    }

    progressReport(0, QCoreApplication::translate("UpdataSoftware", "v2 bootloader同步成功"));
    m_file.seek(0);
    m_bytesTotal = m_file.size();
    LOG_INFO() << "fw_size :" << m_bytesTotal;
    m_bytesSent = 0;

    QString cause;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) {
            LOG_INFO() << "retrying update...";
            // Each retry syncs again first; no answer ends the run as NoAnswer.
            if (dialogue.sync() != Ok) {
                m_file.close();
                failureReport(QCoreApplication::translate("UpdataSoftware", "v2 bootloader无响应"));
                return NoAnswer;
            }
        }
        delay(50);
        LOG_INFO() << "Begin erase :";
        ret = dialogue.erase();
        // Erase is tried up to four times per attempt.
        for (int repeat = 0; repeat < 3 && ret != Ok && !cancelled(); ++repeat)
            ret = dialogue.erase();
        if (cancelled())
            break;
        if (ret != Ok) {
            LOG_INFO() << "擦除失败，重新开始";
            cause = QCoreApplication::translate("UpdataSoftware", "擦除失败，正在重新升级");
            progressReport(0, cause);
            // A failed erase or program moves on to the next attempt and keeps its text as the
            // cause.
            continue;
        }
        progressReport(transferProgress(), QCoreApplication::translate("UpdataSoftware", "擦除成功"));
        LOG_INFO() << "开始烧写 fw_size:" << m_bytesTotal;
        ret = program(dialogue);
        if (cancelled())
            break;
        if (ret != Ok) {
            cause = QCoreApplication::translate("UpdataSoftware", "烧写失败，正在重新升级");
            progressReport(transferProgress(), cause);
            continue;
        }
        LOG_INFO() << "program success";
        ret = verify(dialogue);
        if (cancelled())
            break;
        if (ret != Ok) {
            // A failed check ends the run without another attempt, with a text for a CRC mismatch
            // or for a missing size.
            m_file.close();
            failureReport(ret == CrcMismatch
                              ? QCoreApplication::translate("UpdataSoftware", "校验失败，请重新升级")
                              : QCoreApplication::translate("UpdataSoftware", "请求bootloader固件大小失败"));
            return Ok;
        }
        delay(20);
        dialogue.reboot();
        delay(20);
        m_file.close();
        // One module is finished, so remaining becomes 0 in the success report.
        m_finished = 1;
        progressReport(100, QCoreApplication::translate("UpdataSoftware", "升级成功"));
        LOG_INFO() << "Deleting" << m_request.filePath;
        return Ok;
    }
    m_file.close();
    if (cancelled()) {
        // A cancel during the transfer ends here: the CRC step cannot succeed while replies are ignored.
        cancelReport();
        return Ok;
    }
    // All attempts used: the last cause and the last result are reported.
    failureReport(cause);
    return ret;
}

// ---- Mode 2: compatibility upgrade ----

int UpdataSoftware::exchangeV1(const QByteArray& bytes, int timeoutMs) {
    m_link.sendBytes(bytes);
    const int inSync = readByte(timeoutMs);
    // The second byte is read only if the first one arrived.
    const int ok = inSync < 0 ? inSync : readByte(timeoutMs);
    if (inSync == V1Boot::InSync && ok == V1Boot::Ok)
        return Ok;
    // A read error or time-out is passed on; two wrong bytes give NoAnswer.
    return ok < 0 ? ok : NoAnswer;
}

int UpdataSoftware::syncV1() {
    LOG_DEBUG() << "DRAIN START";
    drainInput();
    LOG_DEBUG() << "DRAIN END";
    // kSyncZeros zero bytes go out before the sync command.
    m_link.sendBytes(QByteArray(V1Boot::kSyncZeros, '\0'));
    m_link.sendBytes(v1Command({V1Boot::Sync, V1Boot::End}));
    LOG_DEBUG() << "GET SYNC START";
    const int inSync = readByte(1000);
    const int ok = inSync < 0 ? inSync : readByte(1000);
    return inSync == V1Boot::InSync && ok == V1Boot::Ok ? Ok : NoAnswer;
}

int UpdataSoftware::programV1() {
    LOG_INFO() << "正在升级，请等待";
    m_file.seek(0);
    for (quint32 offset = 0; !m_file.atEnd();) {
        // Stopped before a block returns FileProblem, which upgradeCompatible reads as a cancel or
        // link failure.
        if (cancelled())
            return FileProblem;
        const qint64 wanted = qMin<qint64>(V1Boot::kBlockSize, m_file.size() - offset);
        const QByteArray data = m_file.read(wanted);
        if (data.size() != wanted) {
            LOG_INFO() << "固件文件读取错误";
            return -EIO;
        }
        // Block layout is Program, low byte of the end offset, length, data, CRC-8, End. For
        // example, 64 bytes at offset 256 give 64 and 64.
        QByteArray block =
            v1Command({V1Boot::Program, quint8(offset + quint32(data.size())), quint8(data.size())});
        block += data;
        block.append(char(crc8(reinterpret_cast<const quint8*>(data.constData()), quint8(data.size()))));
        block.append(char(V1Boot::End));
        drainInput();
        int ret = exchangeV1(block, 1000);
        // A refused block is drained and resent up to eleven more times; after that the last
        // answer is returned.
        for (int resends = 1; ret != Ok; ++resends) {
            if (resends > 11)
                return ret;
            if (cancelled())
                return Ok;
            drainInput();
            ret = exchangeV1(block, 1000);
            LOG_INFO() << "重新发包"
                       << " ret = " << ret;
        }
        offset += quint32(data.size());
        m_bytesSent += data.size();
        progressReport(transferProgress(), QCoreApplication::translate("UpdataSoftware", "正在升级..."));
    }
    return Ok;
}

int UpdataSoftware::verifyV1() {
    drainInput();
    m_link.sendBytes(v1Command({V1Boot::GetSize, V1Boot::GetSizeArgument, V1Boot::End}));
    const QByteArray sizeBytes = readBytes(4);
    // The two-byte answer is read only after four size bytes arrived; the closing End is sent
    // either way.
    const QByteArray sizeAnswer = sizeBytes.size() == 4 ? readBytes(2) : QByteArray();
    m_link.sendBytes(v1Command({V1Boot::End}));
    if (sizeAnswer != v1Command({V1Boot::InSync, V1Boot::Ok}))
        return NoAnswer;
    // The size and the CRC both arrive little-endian.
    const quint32 flashSize = qFromLittleEndian<quint32>(sizeBytes.constData());
    const quint32 crc = FirmwareImage::imageCrc(plainImage(), flashSize);
    m_link.sendBytes(v1Command({V1Boot::GetCrc, V1Boot::End}));
    const QByteArray crcBytes = readBytes(4);
    if (crcBytes.size() != 4)
        return NoAnswer;
    const quint32 moduleCrc = qFromLittleEndian<quint32>(crcBytes.constData());
    LOG_INFO() << "sum = " << crc << " crc = " << moduleCrc;
    return crc == moduleCrc ? Ok : CrcMismatch;
}

int UpdataSoftware::upgradeCompatible() {
    if (enterBootloader() != Ok)
        return Failed;
    // The port switches to the v1 rate before the magic, which goes out ten times 50 ms apart.
    m_link.setBaudRate(kV1Baud);
    m_modulesFound = 1;
    m_bytesSent = 0;
    for (int i = 0; i < 10; ++i) {
        if (cancelled()) {
            cancelReport();
            return Failed;
        }
        m_link.sendBytes(kV1Magic);
        sleep(50);
    }

    m_link.sendBytes(v1Command({V1Boot::Version}));
    const QByteArray version = readBytes(4);
    // A missing version answer is only logged; the upgrade goes on.
    if (version.size() != 4) {
        LOG_INFO() << "get_bl_ver_quorra not OK";
    } else {
        readBytes(2, 500);
        LOG_INFO() << "bl_ver" << qFromLittleEndian<quint32>(version.constData());
    }
    m_link.sendBytes(v1Command({V1Boot::End}));

    progressReport(0, QCoreApplication::translate("UpdataSoftware", "等待v1 bootloader同步,若不同步请重启"));
    int ret = NoAnswer;
    // Up to three syncs, with cancel checked between them.
    for (int attempt = 0; attempt < 3 && ret != Ok; ++attempt) {
        if (attempt > 0 && cancelled()) {
            cancelReport();
            return Failed;
        }
        ret = syncV1();
    }
    if (ret != Ok) {
        progressReport(0, QCoreApplication::translate("UpdataSoftware", "v1 bootloader同步无响应"));
        failureReport(QCoreApplication::translate("UpdataSoftware", "v1 bootloader同步无响应"));
        return ret;
    }

    progressReport(0, QCoreApplication::translate("UpdataSoftware", "v1 bootloader同步成功"));
    // Only a path ending in ".firmware" is accepted in this mode.
    if (!m_request.filePath.endsWith(".firmware")) {
        progressReport(0, QCoreApplication::translate("UpdataSoftware", "文件命名错误"));
        failureReport(QCoreApplication::translate("UpdataSoftware", "文件命名错误"));
        return Failed;
    }
    if (!openFirmware()) {
        failureReport(QCoreApplication::translate("UpdataSoftware", "固件文件打开失败"));
        return FileProblem;
    }
    m_bytesTotal = m_file.size();
    if (cancelled()) {
        cancelReport();
        return Failed;
    }

    LOG_INFO() << "Begin erase_quorra :";
    // Erase gets a paced 30-second wait for its two-byte answer.
    if (exchangeV1(v1Command({V1Boot::Erase, V1Boot::End}), 30000) != Ok) {
        progressReport(0, QCoreApplication::translate("UpdataSoftware", "擦除失败，重新开始"));
        failureReport(QCoreApplication::translate("UpdataSoftware", "擦除失败，重新开始"));
        return Failed;
    }
    progressReport(transferProgress(), QCoreApplication::translate("UpdataSoftware", "擦除成功"));
    LOG_INFO() << "erase_quorra success";
    LOG_INFO() << "Begin program_quorra";
    ret = programV1();
    // FileProblem here means programV1 stopped before a block; the text tells a user cancel from a
    // link error.
    if (ret == FileProblem) {
        // Stopped before a block: by the user, or by the link.
        failureReport(m_linkError.isEmpty() ? QCoreApplication::translate("UpdataSoftware", "取消升级")
                                            : m_linkError);
        return FileProblem;
    }
    if (ret != Ok || cancelled()) {
        const QString cause = m_linkError.isEmpty()
                                  ? QCoreApplication::translate("UpdataSoftware", "烧写失败，请重新升级")
                                  : m_linkError;
        progressReport(transferProgress(), cause);
        failureReport(cause);
        return Failed;
    }
    if (verifyV1() != Ok) {
        failureReport(QCoreApplication::translate("UpdataSoftware", "校验失败，请重新升级"));
        return Failed;
    }
    sleep(20);
    m_link.sendBytes(v1Command({V1Boot::Reboot, V1Boot::End}));
    sleep(20);
    m_file.close();
    m_finished = 1;
    progressReport(100, QCoreApplication::translate("UpdataSoftware", "升级成功"));
    return Ok;
}
