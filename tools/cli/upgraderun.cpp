/*
 * Runs one upgrade request and blocks until the engine reports that the run has ended. A temporary
 * QObject receives the receive manager's page messages and passes each upgrade-progress report to
 * report. The first report at 100 percent, or with a status other than Running, is kept as the
 * end, and later reports are not handled. Until then a 20 ms nested event loop polls
 * cancelRequested. When the end arrives the run is finished and the outcome is built from that
 * report.
 */
#include "upgraderun.h"

#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"

#include <QEventLoop>
#include <QTimer>
#include <optional>

UpgradeOutcome runUpgradeRequest(const UpLoadData& request,
                                 const std::function<void(quint32, const QString&)>& report,
                                 const std::function<bool()>& cancelRequested) {
    std::optional<UpgradeProcessInformation> end;
    QString endText;
    QString lastText;
    QObject receiver;
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &receiver, [&](int id, const QVariant& var1, const QVariant& var2) {
                         // Reports after the end are ignored, so end and endText keep the first
                         // report that ended the run.
                         if (id != PageMessage::UpgradeProgress || end)
                             return;
                         const auto info = var1.value<UpgradeProcessInformation>();
                         const QString text = var2.toString();
                         report(info.progress, text);
                         if (!text.isEmpty())
                             lastText = text;
                         if (info.progress == 100 || info.status != UpgradeStatus::Running) {
                             end = info;
                             // An ending report without text takes the last non-empty text seen,
                             // e.g. an ending report (37, "") keeps the message of an earlier
                             // report.
                             endText = text.isEmpty() ? lastText : text;
                         }
                     });
    const FlashControlPtr run = SendDataHandleManager::instance()->startUpgrade(request);
    while (!end) {
        if (cancelRequested())
            run->cancel();
        // Each pass spins a short event loop so the worker's queued signals get delivered; cancel
        // is called again on every pass while cancelRequested stays true.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    run->finish();
    UpgradeOutcome outcome;
    // Success needs both 100 percent and the Running status; a report at 100 with any other status
    // counts as not succeeded.
    outcome.succeeded = end->progress == 100 && end->status == UpgradeStatus::Running;
    outcome.cancelled = end->status == UpgradeStatus::Cancelled;
    outcome.text = endText;
    if (outcome.text.isEmpty() && !outcome.succeeded)
        outcome.text = outcome.cancelled ? QStringLiteral("取消升级") : QStringLiteral("升级失败");
    return outcome;
}
