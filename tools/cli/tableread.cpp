#include "tableread.h"

#include "command.h"
#include "linksession.h"

#include "core/metatypes.h"
#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"

namespace {
constexpr int kReadTimeoutMs = 15000;
}

bool readParameterTable(LinkSession& session, QMap<quint32, float>* table, QTextStream& err) {
    QString failure;
    bool passed = false;
    // Owned by this call, so the handler goes with it.
    QObject receiver;
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &receiver, [&](int id, const QVariant& var1, const QVariant& var2) {
                         if (id != PageMessage::TableRead)
                             return;
                         const int code = var1.toInt();
                         if (code == TableReadEvent::Table) {
                             *table = var2.value<ParamTableMap>();
                             passed = true;
                         } else if (code == TableReadEvent::CrcFailed) {
                             failure = var2.toString();
                         }
                     });
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ParamTable,
                                                                     QVariant::fromValue(ReadParamTable));
    if (!session.waitUntil([&] { return passed || !failure.isEmpty(); }, kReadTimeoutMs)) {
        err << cliTr("the parameter table did not arrive completely") << '\n';
        return false;
    }
    if (!passed)
        err << failure << '\n';
    return passed;
}
