#include "batchanswers.h"
#include "command.h"
#include "linksession.h"
#include "upgradebackup.h"
#include "upgraderun.h"

#include "core/bootloaderpatterns.h"
#include "core/commonfunctions.h"
#include "core/firmwarecipher.h"
#include "core/firmwareimage.h"
#include "core/firmwareinfo.h"
#include "core/firmwarekey.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <optional>

namespace {

constexpr int kInfoTimeoutMs = 5000;

// Takes "--key-file FILE" out of args and puts that key in force. False, with the reason
// written to err, for a missing value or a file without a key.
bool takeKeyFile(QStringList& args, QTextStream& err) {
    const int at = args.indexOf("--key-file");
    if (at < 0)
        return true;
    if (at + 1 >= args.size()) {
        err << cliTr("--key-file needs a value") << '\n';
        return false;
    }
    QString why;
    const QByteArray key = FirmwareKey::fromFile(args[at + 1], &why);
    args.erase(args.begin() + at, args.begin() + at + 2);
    if (key.isEmpty()) {
        err << why << '\n';
        return false;
    }
    FirmwareKey::useForThisProcess(key);
    return true;
}

bool readWholeFile(const QString& path, QByteArray* bytes, QTextStream& err) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << cliTr("cannot read %1: %2").arg(path, file.errorString()) << '\n';
        return false;
    }
    *bytes = file.readAll();
    return true;
}

// The key in force; empty, with the reason written to err, when the setting holds no key.
QByteArray keyInForce(QTextStream& err) {
    QString problem;
    const QByteArray key = FirmwareKey::current(&problem);
    if (key.isEmpty())
        err << problem << '\n';
    return key;
}

int runUpgrade(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments;
    LinkConfig options;
    UpgradeBackup backup;
    if (!takeKeyFile(args, err) || !takeLinkOptions(args, options, err) || !backup.takeOptions(args, err))
        return ExitUsage;
    UpLoadData request;
    request.upgradeMode = UpgradeMode::Serial;
    request.baudRate = 115200;
    const int modeAt = args.indexOf("--mode");
    if (modeAt >= 0) {
        const QString mode = args.value(modeAt + 1);
        const QMap<QString, UpgradeMode::Value> modes = {{"serial", UpgradeMode::Serial},
                                                         {"compat", UpgradeMode::Compatible},
                                                         {"batch", UpgradeMode::Batch},
                                                         {"pcan", UpgradeMode::Pcan}};
        if (!modes.contains(mode)) {
            err << cliTr("--mode wants serial, compat, batch or pcan") << '\n';
            return ExitUsage;
        }
        request.upgradeMode = modes.value(mode);
        args.erase(args.begin() + modeAt, args.begin() + modeAt + 2);
    }
    std::optional<quint32> expected;
    const int expectAt = args.indexOf("--expect");
    if (expectAt >= 0) {
        bool valid = false;
        expected = args.value(expectAt + 1).toUInt(&valid);
        if (!valid || request.upgradeMode != UpgradeMode::Batch) {
            err << cliTr("--expect wants a module count, with --mode batch") << '\n';
            return ExitUsage;
        }
        args.erase(args.begin() + expectAt, args.begin() + expectAt + 2);
    }
    request.selfUpgradeAdapter = args.removeAll("--adapter") > 0;
    // The PCAN upgrade runs over a CAN link, every other mode over a serial one.
    const bool pcan = request.upgradeMode == UpgradeMode::Pcan;
    if (args.size() != 1 || options.can != pcan ||
        (request.selfUpgradeAdapter && request.upgradeMode != UpgradeMode::Serial)) {
        err << usageLine(upgradeCommand) << '\n';
        return ExitUsage;
    }
    request.filePath = args.first();
    if (!QFile::exists(request.filePath)) {
        err << cliTr("%1: no such file").arg(request.filePath) << '\n';
        return ExitUsage;
    }
    // Refused before the link opens: an empty image would leave the module erased.
    const QString sizeProblem = FirmwareImage::storedSizeProblem(QFileInfo(request.filePath).size());
    if (!sizeProblem.isEmpty()) {
        err << sizeProblem << '\n';
        return ExitFailed;
    }
    if ((request.upgradeMode == UpgradeMode::Serial || request.upgradeMode == UpgradeMode::Compatible) &&
        keyInForce(err).isEmpty())
        return ExitFailed;
    if (pcan) {
        // As the page does: the expected image CRC comes from the file name, the identifiers
        // and the channel from the CAN link.
        const std::optional<quint32> crc = FirmwareImage::crcFromName(request.filePath);
        if (!crc) {
            err << cliTr("文件名格式不正确") << '\n';
            return ExitUsage;
        }
        request.expectedCrc = *crc;
        request.pcanChannel = options.channel;
        request.pcanBaudCode = options.bitrateCode;
        request.canTxId = options.id;
        request.canRxId = BootloaderPatterns::canReplyIdFor(options.id, options.id);
    }

    LinkSession session(options);
    std::optional<BatchAnswers> batch;
    if (request.upgradeMode == UpgradeMode::Batch)
        batch.emplace(expected, err);
    if (!session.open(err))
        return ExitUsage;
    if (!backup.beforeRun(request, out, err))
        return ExitFailed;
    // Ctrl-C cancels as the page's cancel button does; the run then ends with its report.
    const UpgradeOutcome outcome = runUpgradeRequest(
        request,
        [&out](quint32 percent, const QString& text) {
            out << percent << ' ' << text << '\n';
            out.flush();
        },
        LinkSession::interrupted);
    // A batch run succeeds when every module it found was upgraded.
    const bool allModules = !batch || batch->printModules(out, err);
    if (outcome.succeeded)
        return allModules && backup.afterRun(out, err) ? ExitOk : ExitFailed;
    err << outcome.text << '\n';
    return ExitFailed;
}

int runEncrypt(const QStringList& arguments, QTextStream&, QTextStream& err) {
    QStringList args = arguments;
    if (!takeKeyFile(args, err))
        return ExitUsage;
    if (args.size() != 2) {
        err << usageLine(fwEncryptCommand) << '\n';
        return ExitUsage;
    }
    QByteArray plain;
    if (!readWholeFile(args[0], &plain, err))
        return ExitFailed;
    const QByteArray key = keyInForce(err);
    if (key.isEmpty())
        return ExitFailed;
    // Written whole or not at all: a full disk leaves no half image behind.
    QString why;
    if (!CommonFunctions::writeWholeFile(args[1], FirmwareCipher::encipher(plain, key), &why)) {
        err << cliTr("cannot write %1: %2").arg(args[1], why) << '\n';
        return ExitFailed;
    }
    return ExitOk;
}

int runCrc(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments;
    if (!takeKeyFile(args, err))
        return ExitUsage;
    if (args.size() != 1) {
        err << usageLine(fwCrcCommand) << '\n';
        return ExitUsage;
    }
    QByteArray stored;
    if (!readWholeFile(args[0], &stored, err))
        return ExitFailed;
    const QByteArray key = keyInForce(err);
    if (key.isEmpty())
        return ExitFailed;
    const QByteArray plain = FirmwareCipher::decipher(stored, key);
    out << FirmwareImage::crcFileName(args[0],
                                      FirmwareImage::imageCrc(plain, FirmwareImage::kCrcToolFlashSize))
        << '\n';
    return ExitOk;
}

int runInfo(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments;
    LinkConfig options;
    if (!takeLinkOptions(args, options, err))
        return ExitUsage;
    if (!args.isEmpty()) {
        err << usageLine(fwInfoCommand) << '\n';
        return ExitUsage;
    }
    LinkSession session(options);
    std::optional<FirmwareInfoPayload> info;
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &session, [&info](int id, const QVariant& var1, const QVariant&) {
                         if (id == PageMessage::FirmwareInfo && !info)
                             info = var1.value<FirmwareInfoPayload>();
                     });
    if (!session.open(err))
        return ExitUsage;
    // The page's request: command mode first, then the firmware information.
    for (const QVariantList& command :
         {QVariantList{int(Command::SetMode), 100.0f, 0.0f, 4660u, 43981u, 100u, 200u},
          QVariantList{int(Command::FirmwareInfo), 100.0f, 200.0f, 300u, 400u, 500u, 600u}}) {
        Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::FirmwareCommands,
                                                                         command, QVariant());
    }
    if (!session.waitUntil([&info] { return info.has_value(); }, kInfoTimeoutMs)) {
        err << cliTr("no firmware information within 5 s: is the module connected and powered?") << '\n';
        return ExitFailed;
    }
    out << firmwareInfoText(*info) << '\n';
    return ExitOk;
}

} // namespace

const CliCommand upgradeCommand = {
    "upgrade",
    "[--mode serial|compat|batch|pcan] [--expect N] [--adapter] [--key-file FILE] [--keep-params | "
    "--no-backup] "
    "[--backup-dir DIR] FIRMWARE LINK",
    "upgrade the module's firmware (LINK: --serial PORT [--baud N]; for pcan "
    "--can CHANNEL --id ID --plugin P); one line per report; batch and pcan take a FIRMWARE named "
    "NAME#CRC<crc>.firmware; batch: every module on the CAN bus behind a USB-CAN adapter, going on "
    "when the modules found are N, then one line per module; a single module's parameter table is saved "
    "first (backups/<serial number>/ beside the configuration), --keep-params writes it back after the run",
    runUpgrade};
const CliCommand fwEncryptCommand = {"fw-encrypt", "[--key-file FILE] IN OUT",
                                     "encipher a plain firmware image into a firmware file", runEncrypt};
const CliCommand fwCrcCommand = {"fw-crc", "[--key-file FILE] FILE",
                                 "print the file name that carries the image CRC for batch and CAN upgrades",
                                 runCrc};
const CliCommand fwInfoCommand = {"fw-info", "LINK", "print the module's firmware information", runInfo};
