// The serial upgrade: the v2 bootloader of a module (or of the USB-CAN adapter itself) on the
// serial port, entered with the magic of the firmware's type.

#include "upgradeengine.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// The longest time spent retrying the v2 sync, paced like every other time-out; 6000000 ms is 100
// minutes at full length.
constexpr qint64 kSyncPatienceMs = 6000000;

FlashRun::Texts serialTexts() {
    FlashRun::Texts texts;
    texts.eraseFailed = QT_TRANSLATE_NOOP("UpgradeEngine", "擦除失败，正在重新升级");
    texts.erased = QT_TRANSLATE_NOOP("UpgradeEngine", "擦除成功");
    texts.programStarting = QT_TRANSLATE_NOOP("UpgradeEngine", "开始升级...");
    texts.blockDone = QT_TRANSLATE_NOOP("UpgradeEngine", "正在升级...");
    texts.programFailed = QT_TRANSLATE_NOOP("UpgradeEngine", "烧写失败，正在重新升级");
    texts.crcLogName = "sum = ";
    return texts;
}

} // namespace

// ---- Mode 1: serial upgrade ----

int UpgradeEngine::upload_talon() {
    // m_quiet is set while the bootloader is entered and during the two scans after it, and
    // cleared before the run's own reports begin.
    m_quiet = true;
    if (const int entered = enterBootloader(); entered != Ok)
        return entered;
    serialScan(100);
    serialScan(2000);
    m_quiet = false;

    LOG_INFO() << "升级时使用的波特率：" << m_request.baudRate;
    // Only these rates are switched to; any other requested rate leaves the port at the rate it
    // already has.
    if (QList<quint32>{115200, 230400, 460800, 921600, 1500000}.contains(m_request.baudRate))
        m_link.setBaudRate(qint32(m_request.baudRate));

    m_modulesFound = 1;
    m_finished = 0;
    m_bytesSent = 0;
    LOG_INFO() << "upload_talon";
    if (const int opened = openFirmware(); opened != Ok)
        return opened;
    if (cancelled()) {
        return cancelReport();
    }

    // The header is padded with zeros to 16 bytes, so bytes 5 and 6 can be read even from a
    // shorter image.
    const QByteArray header = plainImage().left(16).leftJustified(16, '\0');
    LOG_DEBUG() << "file_buf[6]" << quint8(header[6]);
    const quint8 byte5 = quint8(header[5]);
    const quint8 byte6 = quint8(header[6]);
    // Bytes 5 and 6 and the bootloaders seen so far decide the type text and any refusal; a
    // refusal ends the run before any magic is sent.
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
    for (int i = 0; i < 10; ++i) {
        if (cancelled()) {
            return cancelReport();
        }
        m_link.sendBytes(magic);
        delay(50);
    }

    BootloaderDialogue dialogue = serialDialogue();
    progressReport(0, QCoreApplication::translate("UpgradeEngine", "等待v2 bootloader同步,若不同步请重启"));
    delay(50);
    QElapsedTimer patience;
    patience.start();
    int ret = dialogue.sync();
    delay(50);
    // Between sync attempts the magic is sent five times 100 ms apart, so a module that is
    // restarted late can still be caught.
    while (ret != Ok) {
        if (cancelled()) {
            return cancelReport();
        }
        if (patience.elapsed() >= m_pacing.timeout(kSyncPatienceMs)) {
            progressReport(0, QCoreApplication::translate("UpgradeEngine", "v2 bootloader无响应"));
            delay(10);
            failureReport(QCoreApplication::translate("UpgradeEngine", "v2 bootloader无响应"));
            return ret;
        }
        for (int i = 0; i < 5; ++i) {
            m_link.sendBytes(magic);
            delay(100);
        }
        ret = dialogue.sync();
    }

    progressReport(0, QCoreApplication::translate("UpgradeEngine", "v2 bootloader同步成功"));
    m_file.seek(0);
    m_bytesTotal = m_file.size();
    LOG_INFO() << "fw_size :" << m_bytesTotal;
    m_bytesSent = 0;

    const FlashRun::Ending ending = flash(
        dialogue, serialTexts(), [&] { return imageCrcForFlash(dialogue); }, true);
    // The file is closed before the switch, so it is let go on every ending.
    m_file.close();
    switch (ending) {
    case FlashRun::Ending::Flashed:
        m_finished = 1;
        progressReport(100, QCoreApplication::translate("UpgradeEngine", "升级成功"));
        LOG_INFO() << "Deleting" << m_request.filePath;
        return Ok;
    case FlashRun::Ending::Cancelled:
        return cancelReport();
    case FlashRun::Ending::EraseFailed:
        return failedEnding(ending, QCoreApplication::translate("UpgradeEngine", "擦除失败，正在重新升级"));
    case FlashRun::Ending::ProgramFailed:
        return failedEnding(ending, QCoreApplication::translate("UpgradeEngine", "烧写失败，正在重新升级"));
    case FlashRun::Ending::NoAnswer:
        return failedEnding(ending, QCoreApplication::translate("UpgradeEngine", "v2 bootloader无响应"));
    case FlashRun::Ending::SizeUnknown:
        return failedEnding(ending,
                            QCoreApplication::translate("UpgradeEngine", "请求bootloader固件大小失败"));
    // A CRC mismatch falls through to the verify failure report after the switch.
    case FlashRun::Ending::CrcMismatch:
        break;
    }
    return failedEnding(ending, QCoreApplication::translate("UpgradeEngine", "校验失败，请重新升级"));
}
