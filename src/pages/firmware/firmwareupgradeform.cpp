/*
 * Checks a firmware upgrade request before the module is touched, and holds file helpers around
 * it. start copies the previous request, fixes the baud rate and path, then refuses on the first
 * failing check or fills in the fields of the chosen mode; a refusal carries a title, text and
 * whether it is a warning. crcToolName deciphers an image with the current key and derives a file
 * name from its CRC, and encryptFile enciphers one file into another.
 */
#include "firmwareupgradeform.h"

#include "core/bootloaderpatterns.h"
#include "core/commonfunctions.h"
#include "core/firmwarecipher.h"
#include "core/firmwareimage.h"
#include "core/firmwarekey.h"
#include "core/log.h"
#include "core/protocolids.h"

#include <QFile>
#include <QFileInfo>

FirmwareUpgradeForm::Start FirmwareUpgradeForm::start(Choice choice, const QString& path,
                                                      const UpLoadData& previous, const CanLink& can) {
    Start start;
    // Fields not set here, such as the adapter flag, carry over from the previous request.
    start.request = previous;
    start.request.baudRate = 115200;
    start.request.filePath = path;
    // Fills start and returns a copy, so each early return hands back the refusal together with
    // the request built so far.
    auto refuse = [&start](bool warning, const char* title, const char* text) {
        start.refused = true;
        start.warning = warning;
        start.title = tr(title);
        start.text = tr(text);
        return start;
    };
    if (path.isEmpty())
        return refuse(false, QT_TR_NOOP("提示"), QT_TR_NOOP("请打开文件再升级"));
    if (previous.selfUpgradeAdapter && choice != Choice::Serial)
        return refuse(false, QT_TR_NOOP("提示"), QT_TR_NOOP("USB转CAN模块升级必须选择串口模式"));
    // Choice::None skips the file and key checks and keeps the previous mode.
    if (choice != Choice::None) {
        // Refused before the module is touched: an empty image would leave it erased.
        const QFileInfo file(path);
        const QString problem =
            file.isFile() ? FirmwareImage::storedSizeProblem(file.size()) : tr("固件文件打开失败");
        QString keyProblem;
        // Only serial and compatible modes need the key; only its problem text is used here.
        if (choice == Choice::Serial || choice == Choice::Compatible)
            FirmwareKey::current(&keyProblem);
        if (!problem.isEmpty() || !keyProblem.isEmpty()) {
            start.refused = true;
            start.warning = true;
            start.title = tr("警告");
            // A file problem is reported before a key problem when both occur.
            start.text = problem.isEmpty() ? keyProblem : problem;
            return start;
        }
    }
    switch (choice) {
    case Choice::Batch:
    case Choice::Pcan:
        if (!FirmwareImage::hasCrcName(path))
            return refuse(true, QT_TR_NOOP("警告"), QT_TR_NOOP("文件名格式不正确"));
        if (choice == Choice::Batch) {
            start.request.upgradeMode = UpgradeMode::Batch;
            break;
        }
        // A CRC that cannot be read from the name is no CRC: 0 would match a lost reply.
        if (!FirmwareImage::crcFromName(path))
            return refuse(true, QT_TR_NOOP("警告"), QT_TR_NOOP("文件名不对"));
        start.request.upgradeMode = UpgradeMode::Pcan;
        // The first crcFromName call above only checked that the name yields a value.
        start.request.expectedCrc = *FirmwareImage::crcFromName(path);
        start.request.pcanChannel = can.channel;
        start.request.pcanBaudCode = can.baudCode;
        start.request.canTxId = can.txId;
        start.request.canRxId = BootloaderPatterns::canReplyIdFor(can.txId, previous.canRxId);
        break;
    case Choice::Serial:
    case Choice::Compatible:
        // A wrong extension sets a notice but not refused, so the caller can show it and still go
        // on.
        if (!path.endsWith(".firmware")) {
            start.title = tr("提示");
            start.text = tr("文件名不对");
        }
        start.request.upgradeMode = choice == Choice::Serial ? UpgradeMode::Serial : UpgradeMode::Compatible;
        break;
    case Choice::None:
        break;
    }
    return start;
}

QString FirmwareUpgradeForm::crcToolName(const QString& path, quint32* crc, QString* errorText) {
    QFile file(path);
    // A file that won't open returns empty without setting errorText.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString keyProblem;
    const QByteArray key = FirmwareKey::current(&keyProblem);
    if (key.isEmpty()) {
        if (errorText)
            *errorText = keyProblem;
        return QString();
    }
    const QByteArray plain = FirmwareCipher::decipher(file.readAll(), key);
    LOG_DEBUG() << "file " << plain.size();
    // The CRC covers the deciphered image at the CRC tool's flash size, not just the file's
    // length.
    const quint32 sum = FirmwareImage::imageCrc(plain, FirmwareImage::kCrcToolFlashSize);
    if (crc)
        *crc = sum;
    return FirmwareImage::crcFileName(path, sum);
}

bool FirmwareUpgradeForm::encryptFile(const QString& from, const QString& to, QString* errorText) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *errorText = tr("Cannot read file %1:\n%2.").arg(from, source.errorString());
        return false;
    }
    QString keyProblem;
    const QByteArray key = FirmwareKey::current(&keyProblem);
    if (key.isEmpty()) {
        *errorText = keyProblem;
        return false;
    }
    // Written whole or not at all: a full disk leaves no half image that looks like a firmware.
    QString why;
    if (!CommonFunctions::writeWholeFile(to, FirmwareCipher::encipher(source.readAll(), key), &why)) {
        *errorText = tr("Cannot write file %1:\n%2.").arg(to, why);
        return false;
    }
    return true;
}
