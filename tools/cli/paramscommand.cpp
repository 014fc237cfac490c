#include "command.h"
#include "linksession.h"

#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "link/notifymsgmanager.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"

#include <optional>

namespace {

constexpr int kReadTimeoutMs = 60000;
const QString kReadOk = QStringLiteral("状态：读取数据成功");
const QString kReadFailed = QStringLiteral("状态：读取数据失败");

// The six named parameters and their place in the collected record.
constexpr std::pair<int, int> kNamedParameters[] = {{3, 0}, {4, 12}, {5, 1}, {21, 8}, {25, 9}, {31, 10}};

int runParams(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments;
    LinkOptions options;
    if (!takeLinkOptions(args, options, err))
        return ExitUsage;
    if (args != QStringList{"read"}) {
        err << usageLine(paramsCommand) << '\n';
        return ExitUsage;
    }
    LinkSession session(options);
    std::optional<ImuParamData> params;
    QString status;
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &session, [&params](int id, const QVariant& var1, const QVariant&) {
                         if (id == PageMessage::ParamSet)
                             params = var1.value<ImuParamData>();
                     });
    QObject::connect(NotifyMsgManager::instance(), &NotifyMsgManager::LogMsgParamConfig, &session,
                     [&status](int, const QStringList& list) {
                         if (!list.isEmpty() && (list.first() == kReadOk || list.first() == kReadFailed))
                             status = list.first();
                     });
    if (!session.open(err))
        return ExitUsage;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ReadParams);
    if (!session.waitUntil([&status] { return !status.isEmpty(); }, kReadTimeoutMs)) {
        err << cliTr("the read did not finish") << '\n';
        return ExitFailed;
    }
    // The last value can trail the acknowledgement that ended the sequence.
    session.waitUntil([&params] { return params.has_value(); }, 1000);
    if (params) {
        for (const auto& [index, position] : kNamedParameters)
            out << index << '=' << params->values[position] << '\n';
    }
    out << status << '\n';
    return status == kReadOk ? ExitOk : ExitFailed;
}

} // namespace

const CliCommand paramsCommand = {
    "params", "read LINK",
    "read the six named parameters (baud rate, mounting angles, zero bias, update rate, "
    "stream state, filter)",
    runParams};
