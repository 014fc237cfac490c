/*
 * Hands each parameter request to the serving link's worker as a message. For the waiting calls it
 * runs a bounded local loop in the caller's thread until a page message or an acknowledge arrives.
 * The link state is taken once, when the service is made, from the ImuLinkWorker behind
 * SerialPortManager. A service therefore keeps that link's acknowledge slot and abort flag even
 * after another link starts serving. Table reads and writes are watched through receivers local to
 * each call, so their connections end when the call returns.
 */
#include "parameterservice.h"

#include "acknowledgedsend.h"
#include "imulinkworker.h"
#include "recvdatahandlemanager.h"
#include "senddatahandlemanager.h"
#include "serialportmanager.h"

#include "core/commonfunctions.h"
#include "core/log.h"
#include "core/metatypes.h"
#include "core/pacing.h"
#include "core/protocolids.h"

#include <QCoreApplication>
#include <QVariantList>

namespace {

// How often a silent module is asked for its version again.
constexpr int kVersionRepeatMs = 200;
// A shortened entry wait still leaves a loaded machine this long to bring an acknowledge in.
constexpr qint64 kShortestAnswerMs = 1000;

QString tr(const char* text) {
    return QCoreApplication::translate("ParameterService", text);
}

void sendToWorker(int message, const QVariant& var1 = QVariant(), const QVariant& var2 = QVariant()) {
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(message, var1, var2);
}

// With no worker, or a worker that is not an ImuLinkWorker, the state is new and shared with no
// one. Its acknowledge slot is then never filled, and its abort flag reaches nothing.
std::shared_ptr<ParameterLinkState> servingLinkState() {
    if (const auto* worker = qobject_cast<const ImuLinkWorker*>(SerialPortManager::instance()->worker()))
        return worker->parameterState();
    // No link: nothing to acknowledge, no transfer to stop.
    return std::make_shared<ParameterLinkState>();
}

} // namespace

// One count across every service; each RunningRequest raises it while it lives.
std::atomic<int> ParameterService::s_running{0};

ParameterService::ParameterService(StopCheck stopped, Progress progress)
    : m_stopped(std::move(stopped)), m_progress(std::move(progress)), m_link(servingLinkState()) {}

// Sends the request and returns at once; results arrive only as page messages, not through the
// service.
void ParameterService::requestNamedRead() {
    sendToWorker(WorkerMessage::ReadParams);
}

void ParameterService::requestNamedWrite(const ImuParamData& values) {
    sendToWorker(WorkerMessage::WriteParams, QVariant::fromValue(values));
}

void ParameterService::sendTableRequest(const QVariant& request, const QVariant& table) {
    // A stop asked of an earlier transfer is not this one's.
    m_link->abortTransfer = false;
    sendToWorker(WorkerMessage::ParamTable, request, table);
}

void ParameterService::requestTableRead() {
    sendTableRequest(QVariant::fromValue(ReadParamTable));
}

void ParameterService::requestTableWrite(const QMap<int, float>& table) {
    sendTableRequest(QVariant::fromValue(WriteParamTable), QVariant::fromValue(table));
}

// Unlike the table read and write, this request leaves abortTransfer as it was.
void ParameterService::requestDefaults() {
    sendToWorker(WorkerMessage::ParamTable, QVariant::fromValue(SendCommand15Twice));
}

// Only sets the shared flag; the transfer running on this link ends when it next looks at it.
void ParameterService::abortTableTransfer() {
    m_link->abortTransfer = true;
}

// AcknowledgedSend waits in this link's slot for a SetParameter acknowledge whose result equals
// the index. An index that is not acknowledged in time is skipped and not counted. For example,
// three values with the second unanswered return 2, and acknowledged is called with 1 and then 2.
int ParameterService::setValues(const QMap<quint32, float>& values,
                                const std::function<void(int)>& acknowledged) {
    const Pacing pacing = Pacing::fromEnvironment();
    int count = 0;
    for (auto it = values.cbegin(); it != values.cend() && !stopped(); ++it) {
        const quint32 index = it.key();
        const float value = it.value();
        LOG_DEBUG() << value;
        AcknowledgedSend set;
        set.command = Command::SetParameter;
        set.result = index;
        // Sent at once, then again after each pause the module leaves unanswered.
        set.send = [index, value] {
            SerialPortManager::instance()->sendLongCommand(Command::SetParameter, value, 0, index, 0, 0, 0);
        };
        set.resend = set.send;
        set.pauseMs = pacing.pause(kValueResendPauseMs);
        set.timeoutMs = pacing.timeout(kValueTimeoutMs);
        set.stopped = [this] { return stopped(); };
        if (set.run(m_link->ack)) {
            ++count;
            if (acknowledged)
                acknowledged(count);
        }
    }
    return count;
}

// No resend is given here, unlike setValues; only the pause between looks at the slot is set.
bool ParameterService::storeToFlash() {
    const Pacing pacing = Pacing::fromEnvironment();
    AcknowledgedSend store;
    store.command = Command::StoreParams;
    store.result = AckResult::ParamsStored;
    store.send = [] {
        sendToWorker(WorkerMessage::FirmwareCommands,
                     QVariantList{int(Command::StoreParams), 0, 0, 0, 0, 0, 0}, QString());
    };
    store.pauseMs = pacing.pause(kStorePollMs);
    store.timeoutMs = pacing.timeout(kStoreTimeoutMs);
    store.stopped = [this] { return stopped(); };
    return store.run(m_link->ack);
}

// True only when done() held. A deadline and a stop both give false, so the result does not tell
// them apart.
bool ParameterService::waitFor(const std::function<bool()>& done, int timeoutMs,
                               const std::function<void()>& step, int pauseMs) {
    CommonFunctions::BoundedWait wait;
    wait.deadlineMs = CommonFunctions::nowMs() + timeoutMs;
    wait.pauseMs = pauseMs;
    wait.met = done;
    wait.aborted = [this] { return stopped(); };
    wait.step = step;
    return CommonFunctions::waitUntil(wait) == CommonFunctions::WaitEnd::Met;
}

// Retries only on a CRC failure, up to kReadAttempts tries with kReadRetryPauseMs between them; a
// timeout or a stop ends the read at once. For example, three CRC failures in a row return the
// third one's text.
bool ParameterService::readTable(QMap<quint32, float>* table, QString* error) {
    // A table spoilt on the line (a lost or damaged entry) fails its CRC check: it is asked
    // for again. Only the last attempt's failure is the read's; a read that passed has none.
    for (int attempt = 1;; ++attempt) {
        bool crcFailed = false;
        QString failure;
        if (readTableOnce(table, &failure, &crcFailed))
            return true;
        if (!crcFailed || attempt == kReadAttempts || stopped()) {
            *error = failure;
            return false;
        }
        CommonFunctions::delayMs(Pacing::fromEnvironment().pause(kReadRetryPauseMs));
    }
}

// Succeeds on the Table event and fails with its text on CrcFailed. Any other event is passed to
// m_progress as text. A timeout leaves crcFailed false, which readTable takes as final.
bool ParameterService::readTableOnce(QMap<quint32, float>* table, QString* error, bool* crcFailed) {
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
    requestTableRead();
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

// Watches the TableWrite page events for an end code while the listen step polls the acknowledge
// slot. Each acknowledge moves lastAnswerMs on. Going longer than answerLimitMs without one,
// before Verifying came, sets unanswered. At full pacing the limit is 5000 ms; a pacing that
// scales it down to 400 ms is raised to 1000 ms.
bool ParameterService::writeTable(const QMap<int, float>& table, QString* error) {
    int finalCode = -1;
    QString finalText;
    bool verifying = false;
    QObject receiver;
    QObject::connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
                     &receiver, [&](int id, const QVariant& var1, const QVariant& var2) {
                         // Events after the first end code are ignored, so the first result is the
                         // one kept.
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
    // The slot is emptied at each look below: a result there is an acknowledge since the last.
    m_link->ack.clear();
    requestTableWrite(table);
    // While entries go out the module acknowledges each within the worker's wait for it; the
    // check and the store that follow have the worker's own bounds.
    const qint64 answerLimitMs =
        qMax<qint64>(kShortestAnswerMs, Pacing::fromEnvironment().timeout(kEntryAnswerMs));
    qint64 lastAnswerMs = CommonFunctions::nowMs();
    bool unanswered = false;
    const auto listen = [&] {
        if (m_link->ack.result() != -1) {
            m_link->ack.clear();
            lastAnswerMs = CommonFunctions::nowMs();
        } else if (!verifying && CommonFunctions::nowMs() - lastAnswerMs > answerLimitMs) {
            unanswered = true;
        }
    };
    const bool ended = waitFor([&] { return finalCode != -1 || unanswered; }, kWriteTimeoutMs, listen);
    // Running past kWriteTimeoutMs, a silent module and the caller's stop all end here, since
    // waitFor returns false on a stop.
    if (!ended || unanswered) {
        // The worker's loop stops at its next check.
        abortTableTransfer();
        *error = unanswered ? tr("模块无应答，发送用户参数中断") : tr("发送用户参数中断");
        return false;
    }
    // An Interrupted, CrcFailed or StoreFailed end gives false with the worker's own text.
    if (finalCode != TableWriteEvent::Done)
        *error = finalText;
    return finalCode == TableWriteEvent::Done;
}

// Asks once, then again every kVersionRepeatMs until the first Version page message; later ones do
// not overwrite it.
bool ParameterService::askVersion(VersionPayload* version, int timeoutMs) {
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

// The rate goes back first so that the version asks go out at the link's own rate.
bool ParameterService::resumeAfterUpgrade(VersionPayload* version, int timeoutMs) {
    SerialPortManager::instance()->restoreBaudRate();
    return askVersion(version, timeoutMs);
}
