/*
 * Implements the upgrade, fw-encrypt, fw-crc and fw-info commands. Each run function works on a
 * copy of its arguments and strips the options it knows, such as the key file, link options and
 * backup options. It then requires an exact count of positional arguments. A key given by
 * --key-file is put in force for the process, and keyInForce later reads the current key through
 * FirmwareKey. upgrade and fw-info open a LinkSession; fw-info talks to the module through the
 * singleton send and receive hubs and waits on the event loop for the reply.
 */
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

// How long fw-info waits for the firmware information after sending its requests; the error text
// states this same 5 seconds.
constexpr int kInfoTimeoutMs = 5000;

// Takes "--key-file FILE" out of args and puts that key in force. False, with the reason
// written to err, for a missing value or a file without a key.
bool takeKeyFile(QStringList& args, QTextStream& err) {
    // Only the first --key-file is taken; a repeated one stays in args and then fails the caller's
    // positional count.
    const int at = args.indexOf("--key-file");
    if (at < 0)
        return true;
    if (at + 1 >= args.size()) {
        err << Cli::tr("--key-file 缺少取值") << '\n';
        return false;
    }
    QString why;
    const QByteArray key = FirmwareKey::fromFile(args[at + 1], &why);
    // The option and its value are removed before the key is checked, so on failure args no longer
    // hold them.
    args.erase(args.begin() + at, args.begin() + at + 2);
    if (key.isEmpty()) {
        err << why << '\n';
        return false;
    }
    FirmwareKey::useForThisProcess(key);
    return true;
}

// Reads the whole file into bytes; if it cannot be opened, the path and Qt's error string go to
// err and bytes is left untouched.
bool readWholeFile(const QString& path, QByteArray* bytes, QTextStream& err) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << Cli::tr("无法读取 %1：%2").arg(path, file.errorString()) << '\n';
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
    // Each taker removes its own options, so that only the positional arguments remain for the
    // count check below; a failure in any taker is a usage error.
    if (!takeKeyFile(args, err) || !takeLinkOptions(args, options, err) || !backup.takeOptions(args, err))
        return ExitUsage;
    UpLoadData request;
    request.upgradeMode = UpgradeMode::Serial;
    // Defaults are serial mode at 115200 baud unless --mode changes the mode.
    request.baudRate = 115200;
    const int modeAt = args.indexOf("--mode");
    if (modeAt >= 0) {
        // A missing value reads as an empty string, which is not a known mode and so ends in the
        // usage error.
        const QString mode = args.value(modeAt + 1);
        const QMap<QString, UpgradeMode::Value> modes = {{"serial", UpgradeMode::Serial},
                                                         {"compat", UpgradeMode::Compatible},
                                                         {"batch", UpgradeMode::Batch},
                                                         {"pcan", UpgradeMode::Pcan}};
        if (!modes.contains(mode)) {
            err << Cli::tr("--mode 应为 serial、compat、batch 或 pcan") << '\n';
            return ExitUsage;
        }
        request.upgradeMode = modes.value(mode);
        args.erase(args.begin() + modeAt, args.begin() + modeAt + 2);
    }
    // Because --mode is parsed first, the two options may come in any order: '--expect 3 --mode
    // batch' sets 3, while '--expect 3' alone or '--expect x' is a usage error.
    std::optional<quint32> expected;
    const int expectAt = args.indexOf("--expect");
    if (expectAt >= 0) {
        bool valid = false;
        expected = args.value(expectAt + 1).toUInt(&valid);
        if (!valid || request.upgradeMode != UpgradeMode::Batch) {
            err << Cli::tr("--expect 需要模块数量，且与 --mode batch 一起使用") << '\n';
            return ExitUsage;
        }
        args.erase(args.begin() + expectAt, args.begin() + expectAt + 2);
    }
    // removeAll drops every --adapter, so repeating the option changes nothing.
    request.selfUpgradeAdapter = args.removeAll("--adapter") > 0;
    // The PCAN upgrade runs over a CAN link, every other mode over a serial one.
    const bool pcan = request.upgradeMode == UpgradeMode::Pcan;
    // Only FIRMWARE may remain. The link kind must match the mode: pcan needs --can and the other
    // modes need --serial. --adapter is accepted only in serial mode.
    if (args.size() != 1 || options.can != pcan ||
        (request.selfUpgradeAdapter && request.upgradeMode != UpgradeMode::Serial)) {
        err << usageLine(upgradeCommand) << '\n';
        return ExitUsage;
    }
    request.filePath = args.first();
    if (!QFile::exists(request.filePath)) {
        err << Cli::tr("%1：文件不存在").arg(request.filePath) << '\n';
        return ExitUsage;
    }
    // Refused before the link opens: an empty image would leave the module erased.
    const QString sizeProblem = FirmwareImage::storedSizeProblem(QFileInfo(request.filePath).size());
    // A size problem exits 1, and the link has not been opened yet.
    if (!sizeProblem.isEmpty()) {
        err << sizeProblem << '\n';
        return ExitFailed;
    }
    // Only serial and compat modes require a key in force here; batch and pcan runs go on without
    // one.
    if ((request.upgradeMode == UpgradeMode::Serial || request.upgradeMode == UpgradeMode::Compatible) &&
        keyInForce(err).isEmpty())
        return ExitFailed;
    if (pcan) {
        // As the page does: the expected image CRC comes from the file name, the identifiers
        // and the channel from the CAN link.
        const std::optional<quint32> crc = FirmwareImage::crcFromName(request.filePath);
        // A file name that yields no CRC is a usage error, raised before any link opens.
        if (!crc) {
            err << QStringLiteral("文件名格式不正确") << '\n';
            return ExitUsage;
        }
        request.expectedCrc = *crc;
        request.pcanChannel = options.channel;
        request.pcanBaudCode = options.bitrateCode;
        request.canTxId = options.id;
        // The reply identifier is derived from the transmit identifier, which is passed for both
        // arguments.
        request.canRxId = BootloaderPatterns::canReplyIdFor(options.id, options.id);
    }

    LinkSession session(options);
    std::optional<BatchAnswers> batch;
    if (request.upgradeMode == UpgradeMode::Batch)
        batch.emplace(expected, err);
    if (!session.open(err))
        return ExitUsage;
    // beforeRun sees the complete request once the link is open; if it fails, the run ends with
    // exit 1 before the upgrade starts.
    if (!backup.beforeRun(request, out, err))
        return ExitFailed;
    // Ctrl-C cancels as the page's cancel button does; the run then ends with its report.
    const UpgradeOutcome outcome = runUpgradeRequest(
        request,
        [&out](quint32 percent, const QString& text) {
            // Each report becomes one line, 'percent text', flushed at once so that a script
            // reading stdout sees progress as it happens.
            out << percent << ' ' << text << '\n';
            out.flush();
        },
        LinkSession::interrupted);
    // A batch run succeeds when every module it found was upgraded.
    const bool allModules = !batch || batch->printModules(out, err);
    // Because of &&, afterRun runs only when every batch module was upgraded; a successful upgrade
    // still exits 1 if either check fails.
    if (outcome.succeeded)
        return allModules && backup.afterRun(out, err) ? ExitOk : ExitFailed;
    err << outcome.text << '\n';
    return ExitFailed;
}

// Enciphers IN with the key in force and writes the result to OUT; stdout is not used.
int runEncrypt(const QStringList& arguments, QTextStream&, QTextStream& err) {
    QStringList args = arguments;
    if (!takeKeyFile(args, err))
        return ExitUsage;
    // Exactly IN and OUT must remain once --key-file has been taken.
    if (args.size() != 2) {
        err << usageLine(fwEncryptCommand) << '\n';
        return ExitUsage;
    }
    QByteArray plain;
    if (!readWholeFile(args[0], &plain, err))
        return ExitFailed;
    // The key is looked up after IN is read, so an unreadable IN is the error that gets reported.
    const QByteArray key = keyInForce(err);
    if (key.isEmpty())
        return ExitFailed;
    // Written whole or not at all: a full disk leaves no half image behind.
    QString why;
    if (!CommonFunctions::writeWholeFile(args[1], FirmwareCipher::encipher(plain, key), &why)) {
        err << Cli::tr("无法写入 %1：%2").arg(args[1], why) << '\n';
        return ExitFailed;
    }
    return ExitOk;
}

// Deciphers FILE with the key in force and computes the image CRC over kCrcToolFlashSize. It then
// prints the name crcFileName builds from the input path and that CRC.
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
    // fw-info accepts link options only; any leftover word is a usage error.
    if (!args.isEmpty()) {
        err << usageLine(fwInfoCommand) << '\n';
        return ExitUsage;
    }
    LinkSession session(options);
    std::optional<FirmwareInfoPayload> info;
    // The handler is connected before the link opens so that no early reply is missed; because the
    // session is the context object, the connection ends when the session is destroyed.
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &session, [&info](int id, const QVariant& var1, const QVariant&) {
                         // Only the first FirmwareInfo message is kept; later ones are ignored.
                         if (id == PageMessage::FirmwareInfo && !info)
                             info = var1.value<FirmwareInfoPayload>();
                     });
    if (!session.open(err))
        return ExitUsage;
    // The page's request: command mode first, then the firmware information.
    for (const QVariantList& command :
         {QVariantList{int(Command::SetMode), 100.0f, 0.0f, 4660u, 43981u, 100u, 200u},
          QVariantList{int(Command::FirmwareInfo), 100.0f, 200.0f, 300u, 400u, 500u, 600u}}) {
        // The two requests are emitted in order, command mode first; their fixed float and word
        // values are passed exactly as listed.
        Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::FirmwareCommands,
                                                                         command, QVariant());
    }
    // This is false on timeout and also after Ctrl-C; both cases print the same message and exit
    // 1.
    if (!session.waitUntil([&info] { return info.has_value(); }, kInfoTimeoutMs)) {
        err << Cli::tr("5 秒内没有收到固件信息：模块是否已连接并上电？") << '\n';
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
    QT_TRANSLATE_NOOP("Cli", "升级模块固件（LINK：--serial PORT [--baud N]；pcan 为 --can CHANNEL --id ID "
                             "--plugin P）；每条报告一行；batch 和 pcan 需要名为 NAME#CRC<crc>.firmware 的 "
                             "FIRMWARE；batch：USB-CAN 适配器后 CAN 总线上的每个模块，找到 N "
                             "个模块时继续，然后每个模块一行；单个模块先备份参数表（配置旁边的 "
                             "backups/<序列号>/），--keep-params 在升级后写回"),
    runUpgrade};
const CliCommand fwEncryptCommand = {"fw-encrypt", "[--key-file FILE] IN OUT",
                                     QT_TRANSLATE_NOOP("Cli", "把明文固件映像加密为固件文件"), runEncrypt};
const CliCommand fwCrcCommand = {
    "fw-crc", "[--key-file FILE] FILE",
    QT_TRANSLATE_NOOP("Cli", "输出批量升级和 CAN 升级所用的、带映像 CRC 的文件名"), runCrc};
const CliCommand fwInfoCommand = {"fw-info", "LINK", QT_TRANSLATE_NOOP("Cli", "输出模块的固件信息"), runInfo};
