/*
 * Sets the CAN bit rate of a USB-CAN adapter reached over a serial link. The command checks RATE
 * and the link options, then opens a LinkSession and listens to the receive hub for progress
 * texts, echoing each one. It then asks the worker for an AdapterBitRate upgrade run and waits
 * until the latest text is one of kEndings. It exits with ExitOk only when configuration mode was
 * left and no bit-rate query failed.
 */
#include "command.h"
#include "linksession.h"

#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"

namespace {

// The adapter's AT dialogue takes at most five exchanges of 2 s each.
constexpr int kBitRateRunTimeoutMs = 30000;

const QString kLeftConfiguration = QStringLiteral("退出CAN设置模式成功");
const QString kQueryFailed = QStringLiteral("查询CAN波特率失败");
// The texts a bit-rate run ends with.
const QStringList kEndings = {kLeftConfiguration, QStringLiteral("退出CAN设置模式失败"),
                              QStringLiteral("进入CAN配置模式失败"), QStringLiteral("设置CAN波特率失败")};

int runAdapterBitrate(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments;
    LinkConfig options;
    if (!takeLinkOptions(args, options, err))
        return ExitUsage;
    bool valid = false;
    const quint32 rate = args.value(0).toUInt(&valid);
    // After takeLinkOptions only RATE may remain, for example "adapter-bitrate 500000 --serial
    // COM3" leaves ["500000"]. A non-numeric or zero rate, extra arguments, or a CAN link all
    // print the usage line.
    if (args.size() != 1 || !valid || rate == 0 || options.can) {
        err << usageLine(adapterBitrateCommand) << '\n';
        return ExitUsage;
    }

    QStringList texts;
    LinkSession session(options);
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &session, [&](int id, const QVariant&, const QVariant& var2) {
                         // Only UpgradeProgress messages carry the adapter's dialogue text, in
                         // var2. Other page messages are ignored.
                         if (id != PageMessage::UpgradeProgress)
                             return;
                         texts << var2.toString();
                         out << texts.last() << '\n';
                         out.flush();
                     });
    if (!session.open(err))
        return ExitUsage;
    UpLoadData request;
    request.upgradeMode = UpgradeMode::AdapterBitRate;
    request.baudRate = rate;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(
        WorkerMessage::Upgrade, QVariant::fromValue(request), QVariant());
    // Only the latest text is tested, so the wait ends as soon as any ending text arrives, whether
    // it reports success or failure.
    if (!session.waitUntil([&texts] { return !texts.isEmpty() && kEndings.contains(texts.last()); },
                           kBitRateRunTimeoutMs)) {
        err << Cli::tr("适配器 30 秒内未完成对话") << '\n';
        return ExitFailed;
    }
    // A rate that could not be read back is not known to be held.
    if (texts.last() == kLeftConfiguration && !texts.contains(kQueryFailed))
        return ExitOk;
    err << Cli::tr("适配器未保持 %1").arg(rate) << '\n';
    return ExitFailed;
}

} // namespace

// The table entry gives the command name, its argument synopsis, the translatable summary, and the
// runner.
const CliCommand adapterBitrateCommand = {
    "adapter-bitrate", "RATE LINK",
    QT_TRANSLATE_NOOP(
        "Cli",
        "设置串口连接上的 USB-CAN 适配器的 CAN 波特率（LINK：--serial PORT）；适配器保持 RATE 时退出码为 0"),
    runAdapterBitrate};
