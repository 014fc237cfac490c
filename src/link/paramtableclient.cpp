#include "paramtableclient.h"

#include "recvdatahandlemanager.h"
#include "senddatahandlemanager.h"
#include "serialportmanager.h"

#include "core/appstate.h"
#include "core/commonfunctions.h"
#include "core/metatypes.h"
#include "core/pacing.h"
#include "core/protocolids.h"

#include <QCoreApplication>

namespace {

// How often a silent module is asked for its version again.
constexpr int kVersionRepeatMs = 200;
// A shortened entry wait still leaves a loaded machine this long to bring an acknowledge in.
constexpr qint64 kShortestAnswerMs = 1000;

QString tr(const char* text) {
    return QCoreApplication::translate("ParamTableClient", text);
}

} // namespace

bool ParamTableClient::waitFor(const std::function<bool()>& done, int timeoutMs,
                               const std::function<void()>& step, int pauseMs) {
    CommonFunctions::BoundedWait wait;
    wait.deadlineMs = CommonFunctions::nowMs() + timeoutMs;
    wait.pauseMs = pauseMs;
    wait.met = done;
    wait.aborted = [this] { return stopped(); };
    wait.step = step;
    return CommonFunctions::waitUntil(wait) == CommonFunctions::WaitEnd::Met;
}

bool ParamTableClient::read(QMap<quint32, float>* table, QString* error) {
    // A table spoilt on the line (a lost or damaged entry) fails its CRC check: it is asked
    // for again. Only the last attempt's failure is the read's; a read that passed has none.
    for (int attempt = 1;; ++attempt) {
        bool crcFailed = false;
        QString failure;
        if (readOnce(table, &failure, &crcFailed))
            return true;
        if (!crcFailed || attempt == kReadAttempts || stopped()) {
            *error = failure;
            return false;
        }
        CommonFunctions::delayMs(Pacing::fromEnvironment().pause(kReadRetryPauseMs));
    }
}

bool ParamTableClient::readOnce(QMap<quint32, float>* table, QString* error, bool* crcFailed) {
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
                         } else if (m_progress) {
                             m_progress(var2.toString());
                         }
                     });
    requestAbort = false;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ParamTable,
                                                                     QVariant::fromValue(ReadParamTable));
    if (!waitFor([&] { return passed || !failure.isEmpty(); }, kReadTimeoutMs)) {
        *error = tr("参数表未完整读取");
        return false;
    }
    if (!passed) {
        *error = failure;
        *crcFailed = true;
    }
    return passed;
}

bool ParamTableClient::write(const QMap<int, float>& table, QString* error) {
    int finalCode = -1;
    QString finalText;
    bool verifying = false;
    QObject receiver;
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &receiver, [&](int id, const QVariant& var1, const QVariant& var2) {
                         if (id != PageMessage::TableWrite || finalCode != -1)
                             return;
                         const int code = var1.toInt();
                         if (m_progress)
                             m_progress(var2.toString());
                         if (code == TableWriteEvent::Verifying)
                             verifying = true;
                         if (code == TableWriteEvent::Interrupted || code == TableWriteEvent::CrcFailed ||
                             code == TableWriteEvent::StoreFailed || code == TableWriteEvent::Done) {
                             finalCode = code;
                             finalText = var2.toString();
                         }
                     });
    requestAbort = false;
    // The slot is emptied at each look below: a result there is an acknowledge since the last.
    g_lastAck.clear();
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(
        WorkerMessage::ParamTable, QVariant::fromValue(WriteParamTable), QVariant::fromValue(table));
    // While entries go out the module acknowledges each within the worker's wait for it; the
    // check and the store that follow have the worker's own bounds.
    const qint64 answerLimitMs =
        qMax<qint64>(kShortestAnswerMs, Pacing::fromEnvironment().timeout(kEntryAnswerMs));
    qint64 lastAnswerMs = CommonFunctions::nowMs();
    bool unanswered = false;
    const auto listen = [&] {
        if (g_lastAck.result() != -1) {
            g_lastAck.clear();
            lastAnswerMs = CommonFunctions::nowMs();
        } else if (!verifying && CommonFunctions::nowMs() - lastAnswerMs > answerLimitMs) {
            unanswered = true;
        }
    };
    const bool ended = waitFor([&] { return finalCode != -1 || unanswered; }, kWriteTimeoutMs, listen);
    if (!ended || unanswered) {
        // The worker's loop stops at its next check.
        requestAbort = true;
        *error = unanswered ? tr("模块无应答，发送用户参数中断") : tr("发送用户参数中断");
        return false;
    }
    if (finalCode != TableWriteEvent::Done)
        *error = finalText;
    return finalCode == TableWriteEvent::Done;
}

bool ParamTableClient::askVersion(VersionPayload* version, int timeoutMs) {
    bool answered = false;
    QObject receiver;
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &receiver, [&](int id, const QVariant& var1, const QVariant&) {
                         if (id == PageMessage::Version && !answered) {
                             *version = var1.value<VersionPayload>();
                             answered = true;
                         }
                     });
    const auto ask = [] {
        SerialPortManager::instance()->sendLongCommand(Command::Version, 0, 0, 0, 0, 0, 0);
    };
    ask();
    return waitFor([&answered] { return answered; }, timeoutMs, ask, kVersionRepeatMs);
}

bool ParamTableClient::resumeAfterUpgrade(VersionPayload* version, int timeoutMs) {
    SerialPortManager::instance()->restoreBaudRate();
    return askVersion(version, timeoutMs);
}
