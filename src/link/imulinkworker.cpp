/*
 * Runs the module's protocol in the link worker's thread. Bytes read from the port go through the
 * frame parser, and each complete frame is routed by its id to handlers that keep the version,
 * fill the parameter collection, set the acknowledge slots and feed the table transfer, or post
 * the payload to the pages. Page requests arrive through SendMessageToIMU, which queues a waiting
 * sequence that arrives while another runs; runMessage then routes each request to its command
 * sequence. Sequences that need an answer wait in AcknowledgedSend on m_ack, which onAck sets when
 * an acknowledge frame is dispatched. A firmware upgrade detaches the readers, runs its engine to
 * the end in this thread, then reattaches them.
 */
#include "imulinkworker.h"

#include "acknowledgedsend.h"
#include "measurementmessages.h"
#include "notifymsgmanager.h"
#include "recvdatahandlemanager.h"
#include "senddatahandlemanager.h"
#include "serialportmanager.h"

#include "core/appversion.h"
#include "core/calibpublish.h"
#include "core/commonfunctions.h"
#include "core/frames.h"
#include "core/log.h"
#include "core/protocolids.h"
#include "core/upgradereplies.h"
#include "core/versiontext.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QSysInfo>
#include <QtEndian>
#include <cstring>

using CommonFunctions::nowMs;

namespace {

// Between two sends of a command the module has not acknowledged yet.
constexpr int kResendPauseMs = 5;

// Reads four little-endian bytes as a float by copying the bit pattern; callers must make sure
// four bytes are there, as DispatchFrame does with its length check.
float floatAt(const quint8* p) {
    const quint32 bits = qFromLittleEndian<quint32>(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Builds the seven-element list the long-command senders take: the id, two floats, one integer and
// three zero words. For example, longCommand(Command::GetParameter, 0, 0, 21) puts index 21 in the
// integer slot.
QVariantList longCommand(quint16 id, float p1 = 0, float p2 = 0, quint32 p3 = 0) {
    return QVariantList{int(id), p1, p2, p3, 0u, 0u, 0u};
}

// Position in ImuParamData of each parameter index a collection stores.
int paramPosition(quint32 index) {
    // Indexes not listed give -1, and onParameterMessage then keeps no value for them. The
    // positions match the pairs writeData sends, e.g. index 21 at position 8 here and {21, 8}
    // there.
    switch (index) {
    case 3:
        return 0;
    case 5:
        return 1;
    case 8:
        return 2;
    case 9:
        return 3;
    case 10:
        return 4;
    case 16:
        return 5;
    case 17:
        return 6;
    case 18:
        return 7;
    case 21:
        return 8;
    case 25:
        return 9;
    case 31:
        return 10;
    case 4:
        return 12;
    default:
        return -1;
    }
}

// Translates under the ImuLinkWorker context, the same one the QT_TRANSLATE_NOOP markers below
// name, so the marked strings are found at run time.
QString imuTr(const char* text) {
    return QCoreApplication::translate("ImuLinkWorker", text);
}

// The name a parameter's status texts use; empty for parameters without texts.
QString parameterStatusName(quint32 index) {
    // Only the six indexes that readData gets and writeData sets have names; any other index gives
    // an empty string, which statusText turns into no status at all.
    switch (index) {
    case 25:
        return imuTr(QT_TRANSLATE_NOOP("ImuLinkWorker", "初始数据流状态"));
    case 3:
        return imuTr(QT_TRANSLATE_NOOP("ImuLinkWorker", "波特率"));
    case 21:
        return imuTr(QT_TRANSLATE_NOOP("ImuLinkWorker", "更新率"));
    case 31:
        return imuTr(QT_TRANSLATE_NOOP("ImuLinkWorker", "滤波器"));
    case 5:
        return imuTr(QT_TRANSLATE_NOOP("ImuLinkWorker", "自动扣零偏"));
    case 4:
        return imuTr(QT_TRANSLATE_NOOP("ImuLinkWorker", "安装偏差角"));
    default:
        return QString();
    }
}

// "状态：设置波特率成功" and the like.
QString statusText(bool set, quint32 index, bool ok) {
    const QString name = parameterStatusName(index);
    if (name.isEmpty())
        return QString();
    // Indexed as texts[set][ok]: the first row holds the get texts and the second the set texts,
    // with failure before success in each. For example, set=true and ok=false picks the
    // set-failure text, and %1 takes the parameter's name.
    const char* const texts[2][2] = {{QT_TRANSLATE_NOOP("ImuLinkWorker", "状态：获取%1失败"),
                                      QT_TRANSLATE_NOOP("ImuLinkWorker", "状态：获取%1成功")},
                                     {QT_TRANSLATE_NOOP("ImuLinkWorker", "状态：设置%1失败"),
                                      QT_TRANSLATE_NOOP("ImuLinkWorker", "状态：设置%1成功")}};
    return imuTr(texts[set][ok]).arg(name);
}

QString setStatusText(quint32 index, bool ok) {
    return statusText(true, index, ok);
}

// Getting the mounting angles reports nothing of its own.
QString getStatusText(quint32 index, bool ok) {
    return index == 4 ? QString() : statusText(false, index, ok);
}

// Gives a default-constructed T when the variant cannot convert, so a message with a payload of
// the wrong type runs with default data instead of failing.
template <typename T> T variantAs(const QVariant& value) {
    return value.canConvert<T>() ? value.value<T>() : T{};
}

// The worker message that switches a recording, so its page knows the failure is its own.
int recordingMessage(RecordingFiles::Slot slot) {
    // Main and any slot not listed map to MainRecording.
    switch (slot) {
    case RecordingFiles::PeopleNav:
        return WorkerMessage::PedestrianRecording;
    case RecordingFiles::Assistant:
        return WorkerMessage::AssistantRecording;
    case RecordingFiles::Imu33:
        return WorkerMessage::Imu33Recording;
    default:
        return WorkerMessage::MainRecording;
    }
}

} // namespace

// Page requests arrive through the SendDataHandleManager signal, and AHRS records emitted by
// onAhrsFrame come back to PCanWriteFile through this object's own signal. A recording failure is
// reported to the page that owns the slot, and the recording files take their sidecar from
// sidecar().
ImuLinkWorker::ImuLinkWorker(QObject* parent) : LinkWorker(parent) {
    connect(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU, this,
            &ImuLinkWorker::SendMessageToIMU);
    connect(this, &LinkWorker::SignalPcanDataToFile, this, &ImuLinkWorker::PCanWriteFile);
    m_recordings.setFailureHandler(
        [this](RecordingFiles::Slot slot, const QString& path, const QString& reason) {
            LOG_WARN() << "recording stopped:" << path << reason;
            postToPages(PageMessage::RecordingFailed, recordingMessage(slot),
                        tr("记录文件写入失败，已停止记录：%1（%2）").arg(path, reason));
        });
    m_recordings.setSidecarSource([this] { return sidecar(); });
}

ImuLinkWorker::~ImuLinkWorker() {
    LOG_DEBUG() << "ImuLinkWorker::~ImuLinkWorker";
}

void ImuLinkWorker::PrintParseState() {
    LOG_DEBUG() << "m_parse.state = " << m_parse.state() << "\tm_parse.id = " << m_parse.id()
                << "\tm_parse.length = " << m_parse.length();
}

// A single byte takes the same path as a whole read.
void ImuLinkWorker::ParseByte(quint8 byte) {
    parse(&byte, 1);
}

void ImuLinkWorker::parseBytes(const QByteArray& bytes) {
    parse(reinterpret_cast<const quint8*>(bytes.constData()), bytes.size());
}

// The Batch is held for the whole feed, so every frame completed by these bytes is dispatched
// inside it. DispatchFrame reads the frame from m_parse, so it is called from inside the callback
// while that frame is current. Any result other than FrameReady counts as a CRC error.
void ImuLinkWorker::parse(const quint8* data, int count) {
    const RecvDataHandleManager::Batch batch;
    m_parse.feed(data, count, [this](FrameParser::Result result) {
        if (result == FrameParser::FrameReady) {
            DispatchFrame();
        } else {
            m_context->integrity.addCrcError();
        }
    });
}

// Empty texts, such as those for indexes without a name, are dropped, so no blank line reaches the
// parameter-config log.
void ImuLinkWorker::notifyStatus(const QString& text) {
    if (!text.isEmpty())
        Q_EMIT NotifyMsgManager::instance()->LogMsgParamConfig(0, QStringList{text});
}

// Reads whatever the port holds; pollPort calls it too. The order is: count the bytes, copy them
// to the parameter page only while it is shown, post them to the pages, parse them into frames,
// then write them raw to the recordings.
void ImuLinkWorker::slot_on_read_data() {
    if (!m_serial_ptr)
        return;
    const QByteArray bytes = m_serial_ptr->readAll();
    if (bytes.isEmpty())
        return;
    m_context->recvBytes += quint64(bytes.size());
    if (SendDataHandleManager::instance()->paramPageShown())
        postToPages(PageMessage::ParamPageBytes, bytes, QVariant());
    postToPages(PageMessage::ReceivedBytes, bytes, QVariant());
    parseBytes(bytes);
    m_recordings.writeRaw(bytes);
}

// ---- Frames ----

void ImuLinkWorker::DispatchFrame() {
    const quint8* payload = m_parse.payload();
    const quint32 length = m_parse.length();
    const quint16 id = m_parse.id();

    // A cancelled run's late replies are not taken for the answers of the next one.
    if (!m_upgradeControl || !m_upgradeControl->cancelRequested())
        storeUpgradeReply(id, payload, length);
    // Any complete frame, whatever its id, marks the link as having seen data.
    m_context->dataSeen = true;

    // Frames with ids not listed here end after the reply store and the dataSeen mark above.
    switch (id) {
    case DeviceMessage::AhrsData:
        onAhrsFrame(payload, length);
        MeasurementMessages::post(id, payload, length);
        break;
    case DeviceMessage::ArrayData:
    case DeviceMessage::PedestrianData:
        MeasurementMessages::post(id, payload, length);
        break;
    case DeviceMessage::Version:
        onVersion(payload, length);
        break;
    case DeviceMessage::Parameter:
        // A parameter frame carries the float value in bytes 0-3 and the index in bytes 8-11;
        // shorter frames are ignored.
        if (length >= 12)
            onParameterMessage(floatAt(payload), qFromLittleEndian<quint32>(payload + 8));
        break;
    case DeviceMessage::Ack:
        // An acknowledge frame carries the command and then the result, each a little-endian
        // 16-bit word; shorter frames are dropped.
        if (length >= 4)
            onAck(qFromLittleEndian<quint16>(payload), qFromLittleEndian<quint16>(payload + 2));
        break;
    case DeviceMessage::FirmwareInfo:
        postToPages(PageMessage::FirmwareInfo,
                    QVariant::fromValue(recordFromBytes<FirmwareInfoPayload>(payload, length)), QVariant());
        break;
    case DeviceMessage::CalibPublish:
    case DeviceMessage::CalibPublishAlt:
        LOG_DEBUG() << "calibration parse type:" << id;
        // The calibration record goes out with the last version received, which stays
        // default-constructed until a version frame has arrived.
        postToPages(PageMessage::CalibRecord, QVariant::fromValue(calibPublishFromPayload(payload, length)),
                    QVariant::fromValue(m_version));
        break;
    default:
        break;
    }
}

void ImuLinkWorker::storeUpgradeReply(quint16 id, const quint8* payload, quint32 length) {
    // The result is logged only when store reports the reply kept and the id is the boot reply.
    if (UpgradeReplies::store(m_replySlots, id, payload, length) && id == DeviceMessage::BootReply) {
        LOG_DEBUG() << "接收到的同步指令: " << m_replySlots.result;
    }
}

void ImuLinkWorker::onAhrsFrame(const quint8* payload, quint32 length) {
    // Keeps the latest AHRS record, counts it in the integrity counters by its time stamp, and
    // emits it to PCanWriteFile, which writes rows only on a CAN link.
    m_ahrs = recordFromBytes<AhrsData>(payload, length);
    m_context->integrity.addRecord(m_ahrs.time_us);
    Q_EMIT SignalPcanDataToFile(m_ahrs, 1);
}

void ImuLinkWorker::onVersion(const quint8* payload, quint32 length) {
    // The first version frame after the flag is cleared stops the query and timeout timers.
    // reattachReadersAfterUpgrade clears the flag and restarts the timers, so the next version
    // frame stops them again.
    if (!m_versionReceived) {
        stopVersionTimers();
        LOG_INFO() << "第一次收到了版本信息,关闭查询版本信息定时器和超时定时器";
        m_versionReceived = true;
    }
    LOG_INFO() << "收到了版本信息";
    m_version = recordFromBytes<VersionPayload>(payload, length);
    // The serial number taken from the version texts becomes the link's own, and sidecar() reports
    // it.
    m_context->setSerialNumber(versionTexts(m_version).serialNumber);
    postToPages(PageMessage::Version, QVariant::fromValue(m_version), QVariant());
}

RecordingSidecar ImuLinkWorker::sidecar() const {
    // Each field is filled only from what is known now: the firmware only after a version frame,
    // and the table CRC only when the transfer can give one, formatted as eight hex digits, e.g.
    // 0x0000abcd.
    RecordingSidecar s;
    s.serialNumber = m_context->serialNumber();
    if (m_versionReceived)
        s.firmwareVersion = versionTexts(m_version).firmware;
    quint32 crc = 0;
    if (m_tableTransfer.tableCrc(&crc))
        s.tableCrc = QStringLiteral("0x%1").arg(crc, 8, 16, QLatin1Char('0'));
    const LinkConfig config = m_context->config();
    s.link = config.linkText();
    s.rate = config.rateText();
    s.host = QSysInfo::machineHostName();
    s.programVersion = QString::fromLatin1(kAppVersion);
    return s;
}

void ImuLinkWorker::onParameterMessage(float value, quint32 index) {
    // Every parameter frame is acknowledged first, whether it feeds the table transfer or the
    // collection, and even when it repeats an index.
    slot_send_cmd_ack(Command::Ack, Command::WriteTableEntry, quint16(index));
    // While the table transfer reads, every entry goes to it and the page collection is left
    // alone.
    if (m_tableTransfer.isReading()) {
        m_tableTransfer.takeEntry(value, index);
        return;
    }
    // Only the first value of each index counts; readData clears the set before it asks.
    if (m_receivedIndexes.contains(index))
        return;
    m_receivedIndexes.insert(index);
    const int position = paramPosition(index);
    if (position >= 0)
        m_params.values[position] = value;
    // The collection is posted when the sixth expected index arrives, or with every new index once
    // readData's five-second deadline has passed. If only five indexes arrive before the deadline,
    // nothing is posted until another new index comes after it.
    if (m_receivedIndexes.size() == m_expectedParams || nowMs() >= m_collectDeadline)
        postToPages(PageMessage::ParamSet, QVariant::fromValue(m_params), 0);
}

void ImuLinkWorker::onAck(quint16 command, quint16 result) {
    // The same acknowledge goes to three listeners: m_ack for the sequences waiting here, the
    // table transfer, and the shared state used by parameter requests from other threads.
    m_ack.set(command, result);
    m_tableTransfer.onAck(command, result);
    m_parameterState->ack.set(command, result);
}

// ---- Worker messages ----

namespace {
// Requests that wait for the module's answers. Two of them must not share the acknowledge slot,
// so one arriving while another waits is held; every other request (recording on or off, raw
// sends, mode start) runs at once, even inside such a wait.
bool startsWaitingSequence(int id) {
    switch (id) {
    case WorkerMessage::ReadParams:
    case WorkerMessage::WriteParams:
    case WorkerMessage::ParamTable:
    case WorkerMessage::Upgrade:
    case WorkerMessage::StoreParams:
        return true;
    default:
        return false;
    }
}
} // namespace

void ImuLinkWorker::SendMessageToIMU(int id, QVariant var1, QVariant var2) {
    // Every worker hears the pages; only the one serving them answers.
    if (!SerialPortManager::instance()->servesPageRequests(this))
        return;
    LOG_DEBUG() << "SendMessageToIMU MessageId:" << id;
    // Waiting sequences pass this gate; during an upgrade that came in as a worker message,
    // m_runningMessage is already set, so they are queued below.
    if (m_upgradeActive && writesToLink(id) && !startsWaitingSequence(id)) {
        // The engine's waits run this thread's events: a write now would land in the middle of
        // the bootloader dialogue. Sequences that wait are held until the run ends (below).
        LOG_INFO() << "upgrade running, request not sent:" << id;
        return;
    }
    if (!startsWaitingSequence(id)) {
        runMessage(id, var1, var2);
        return;
    }
    // While a waiting sequence runs, another one can only come in re-entrantly, during that
    // sequence's waits, so it is queued and this call returns at once.
    if (m_runningMessage) {
        m_heldMessages.append({id, var1, var2});
        return;
    }
    m_runningMessage = true;
    runMessage(id, var1, var2);
    // Held requests run in arrival order. Any that arrive while these run are appended and taken
    // by the same loop, so the flag clears only when the queue is empty.
    while (!m_heldMessages.isEmpty()) {
        const auto [heldId, heldVar1, heldVar2] = m_heldMessages.takeFirst();
        runMessage(heldId, heldVar1, heldVar2);
    }
    m_runningMessage = false;
}

void ImuLinkWorker::runMessage(int id, const QVariant& var1, const QVariant& var2) {
    // Pacing is rebuilt at the start of every request, so each sequence uses the values current
    // when it starts.
    m_pacing = Pacing::fromEnvironment();
    switch (id) {
    case WorkerMessage::ReadParams:
        readData();
        break;
    case WorkerMessage::WriteParams:
        writeData(variantAs<ImuParamData>(var1));
        break;
    case WorkerMessage::SendCommand: {
        const RecvOneParameterPayload p = variantAs<RecvOneParameterPayload>(var1);
        // The command id comes from var2, cut to 16 bits, and the six parameters come from the
        // payload in var1; the command is sent once with a 15 ms pause.
        slot_send_cmd_longs(QVariantList{var2.toUInt() & 0xFFFF, p.p1, p.p2, p.p3, p.p4, p.p5, p.p6}, 1, 15);
        break;
    }
    case WorkerMessage::AhrsCommands:
    case WorkerMessage::ConfigCommands:
    case WorkerMessage::FirmwareCommands:
    case WorkerMessage::PedestrianCommands:
    case WorkerMessage::Imu33Commands:
        slot_send_cmd_longs(var1.toList(), 1, 15);
        break;
    case WorkerMessage::MainRecording:
        // On or off is read from the link context's flag for the slot, not from the message; var1
        // carries only the path.
        switchRecording(RecordingFiles::Main, m_context->recording(RecordingFiles::Main), var1.toString());
        break;
    case WorkerMessage::ParamTable:
        m_tableTransfer.handleRequest(var1, var2);
        break;
    case WorkerMessage::Upgrade:
        runUpgrade(variantAs<UpLoadData>(var1), var2.value<FlashControlPtr>());
        break;
    case WorkerMessage::SendBytes:
        slot_send_data(var1.toByteArray());
        break;
    case WorkerMessage::AssistantRecording:
        switchRecording(RecordingFiles::Assistant, m_context->recording(RecordingFiles::Assistant),
                        var1.toString());
        break;
    case WorkerMessage::PedestrianRecording:
        switchRecording(RecordingFiles::PeopleNav, m_context->recording(RecordingFiles::PeopleNav),
                        var1.toString());
        break;
    case WorkerMessage::Imu33Recording:
        switchRecording(RecordingFiles::Imu33, m_context->recording(RecordingFiles::Imu33), var1.toString());
        break;
    case WorkerMessage::StoreParams:
        // Stores with a 10 s time-out and a 20 ms pause; writeData's own store uses 3 s and 100
        // ms.
        storeToFlash(10000, 20);
        break;
    default:
        break;
    }
}

// The parser is reset first, so a half-read frame cannot swallow the acknowledge. The awaited
// result is the parameter index. The first send uses the paced first pause, and resend sends the
// command once more with kResendPauseMs as the pause. set is local, so its lambdas, which hold
// command by reference, do not outlive this call.
bool ImuLinkWorker::sendUntilAcknowledged(const QVariantList& command, quint32 index, quint32 firstPauseMs,
                                          int timeoutMs) {
    m_parse.reset();
    AcknowledgedSend set;
    set.command = quint16(command.value(0).toUInt());
    set.result = index;
    set.send = [this, &command, firstPauseMs] {
        slot_send_cmd_longs(command, 1, quint32(m_pacing.pause(int(firstPauseMs))));
    };
    set.resend = [this, &command] { slot_send_cmd_long(command); };
    set.pauseMs = kResendPauseMs;
    set.timeoutMs = m_pacing.timeout(timeoutMs);
    return set.run(m_ack);
}

bool ImuLinkWorker::getParameter(quint32 index) {
    const bool ok = sendUntilAcknowledged(longCommand(Command::GetParameter, 0, 0, index), index, 10, 3000);
    // Counts consecutive get failures, and any success resets the count; readData stops asking
    // after two in a row.
    m_getFailures = ok ? 0 : m_getFailures + 1;
    notifyStatus(getStatusText(index, ok));
    return ok;
}

bool ImuLinkWorker::setParameter(float value, quint32 index) {
    const bool ok =
        sendUntilAcknowledged(longCommand(Command::SetParameter, value, 0, index), index, 20, 10000);
    notifyStatus(setStatusText(index, ok));
    return ok;
}

void ImuLinkWorker::readData() {
    // Stopping a table read first makes incoming parameter frames feed this collection instead of
    // the transfer.
    m_tableTransfer.stopReading();
    m_receivedIndexes.clear();
    m_params = ImuParamData{};
    // Pages get the collection when all six indexes arrive, or with new indexes after this
    // deadline (see onParameterMessage).
    m_collectDeadline = nowMs() + 5000;
    // The version request goes out ten times at the paced 15 ms spacing before the gets.
    slot_send_cmd_longs(longCommand(Command::Version), 10, quint32(m_pacing.pause(15)));

    // Index 25 is always asked first. The loop then stops once two failures in a row are counted,
    // including any left from the previous read unless 25 succeeds now. For example, 25 fails and
    // then 3 fails: the loop breaks before 21, successes is 0, and the read is reported failed.
    int successes = getParameter(25) ? 1 : 0;
    for (quint32 index : {3u, 21u, 31u, 5u, 4u}) {
        if (m_getFailures >= 2)
            break;
        successes += getParameter(index) ? 1 : 0;
    }
    // Succeeds only when all six gets were acknowledged.
    notifyStatus(successes == 6 ? tr("状态：读取数据成功") : tr("状态：读取数据失败"));
}

// Unlike the parameter sends, no resend is given here, and the wait is for the ParamsStored result
// rather than an index.
bool ImuLinkWorker::storeToFlash(int timeoutMs, int pauseMs) {
    m_parse.reset();
    AcknowledgedSend store;
    store.command = Command::StoreParams;
    store.result = AckResult::ParamsStored;
    store.send = [this] { slot_send_cmd_long(longCommand(Command::StoreParams)); };
    store.pauseMs = m_pacing.pause(pauseMs);
    store.timeoutMs = m_pacing.timeout(timeoutMs);
    const bool stored = store.run(m_ack);
    if (stored)
        LOG_INFO() << "存储参数到flash成功";
    else
        LOG_INFO() << "存储参数失败" << m_ack.result();
    return stored;
}

void ImuLinkWorker::writeData(const ImuParamData& data) {
    // Pairs of parameter index and its position in ImuParamData, in sending order. Each set waits
    // for its own acknowledge, and a failed set does not stop the rest.
    const std::pair<quint32, int> order[] = {{25, 9}, {3, 0}, {21, 8}, {31, 10}, {5, 1}, {4, 12}};
    for (const auto& [index, position] : order)
        setParameter(data.values[position], index);
    // The store runs whatever the sets returned.
    notifyStatus(storeToFlash(3000, 100) ? tr("状态：存储参数到flash成功") : tr("状态：存储参数到flash失败"));
}

void ImuLinkWorker::endRecordings() {
    // Every slot is closed and its context flag cleared, so a later recording message for the slot
    // reads off until the flag is set again.
    for (int slot = 0; slot < RecordingFiles::SlotCount; ++slot) {
        m_recordings.switchRecording(RecordingFiles::Slot(slot), false, QString(), false);
        m_context->recording(RecordingFiles::Slot(slot)) = false;
    }
}

void ImuLinkWorker::switchRecording(RecordingFiles::Slot slot, bool on, const QString& path) {
    // Only the main slot asks for rows, and PCanWriteFile writes them only on a CAN link.
    m_recordings.switchRecording(slot, on, path, slot == RecordingFiles::Main);
}

void ImuLinkWorker::PCanWriteFile(AhrsData ahrsdata, int16_t index) {
    Q_UNUSED(index)
    // A serial link records its raw byte stream, which decodes back frame for frame; text
    // rows in the same file would break it. Rows are for CAN links, which have no such stream.
    if (isCanLink())
        m_recordings.writeRow(ahrsdata);
}

// ---- The link, as the parameter table transfer sees it ----

void ImuLinkWorker::sendLongCommand(quint16 id, float p1, quint32 p3) {
    // The table transfer's single command: p1 and p3 fill the first float and the integer slot,
    // and the second float stays zero.
    slot_send_cmd_long(longCommand(id, p1, 0, p3));
}

void ImuLinkWorker::sendLongCommands(quint16 id, int times, int pauseMs) {
    slot_send_cmd_longs(longCommand(id), quint8(times), quint32(pauseMs));
}

// Lets the table transfer read the port through the same path as a data-ready read.
void ImuLinkWorker::pollPort() {
    slot_on_read_data();
}

void ImuLinkWorker::postToPages(int id, const QVariant& var1, const QVariant& var2) {
    RecvDataHandleManager::instance()->postToPages(id, var1, var2);
}

void ImuLinkWorker::detachReader() {
    disconnectDataReady();
}

// The reader is reconnected only when a serial port exists.
void ImuLinkWorker::attachReader() {
    if (m_serial_ptr)
        connectDataReady();
}

// ---- Firmware upgrade ----

bool ImuLinkWorker::writesToLink(int id) {
    // Ids not listed, such as the recording switches and Upgrade itself, pass the upgrade gate in
    // SendMessageToIMU.
    switch (id) {
    case WorkerMessage::SendCommand:
    case WorkerMessage::AhrsCommands:
    case WorkerMessage::ConfigCommands:
    case WorkerMessage::FirmwareCommands:
    case WorkerMessage::PedestrianCommands:
    case WorkerMessage::Imu33Commands:
    case WorkerMessage::SendBytes:
    case WorkerMessage::ReadParams:
    case WorkerMessage::WriteParams:
    case WorkerMessage::ParamTable:
    case WorkerMessage::StoreParams:
        return true;
    default:
        return false;
    }
}

// Clears the upgrade flag first, so requests that write to the link are accepted again. On an open
// serial port the parser is reset, reading resumes, and version polling restarts with the flag
// cleared, so the first new version frame stops it. A CAN link gets its reader back separately.
void ImuLinkWorker::reattachReadersAfterUpgrade() {
    m_upgradeActive = false;
    if (isSerialOpen()) {
        InitParseStatus();
        connectDataReady();
        m_versionReceived = false;
        startVersionTimers();
    }
    if (isCanLink())
        reattachCanReader();
}

void ImuLinkWorker::runUpgrade(const UpLoadData& request, FlashControlPtr control) {
    // A run started without a control (a bare worker message) still has its own.
    if (!control)
        control = std::make_shared<FlashControl>();
    // A run needs its link: refused at once, before anything is detached or sent.
    const bool overCan = request.upgradeMode == UpgradeMode::Pcan;
    if (overCan ? !isCanLink() : !isSerialOpen()) {
        UpgradeProcessInformation report;
        report.status = UpgradeStatus::Failed;
        const QString text = overCan ? tr("PCAN未连接，无法升级") : tr("串口未打开，无法升级");
        LOG_INFO() << text;
        postToPages(PageMessage::UpgradeProgress, QVariant::fromValue(report), text);
        // The control is finished on this refusal path as on the normal one.
        control->finish();
        return;
    }
    // From here m_upgradeActive refuses writing requests that do not wait. The control is kept so
    // DispatchFrame stops storing replies once it reports a cancel request.
    m_upgradeActive = true;
    m_upgradeControl = control;
    control->setLink(this);
    // The readers are detached before the engine is built and reattached only after it has run and
    // the control is finished.
    detachReadersForUpgrade();
    UpgradeEngine engine(request, *this, control);
    switch (request.upgradeMode) {
    case UpgradeMode::Batch:
        LOG_DEBUG() << "AHRS批量升级";
        break;
    case UpgradeMode::Serial:
        LOG_DEBUG() << "串口模式升级";
        break;
    case UpgradeMode::Compatible:
        LOG_DEBUG() << "兼容模式升级";
        break;
    case UpgradeMode::AdapterBitRate:
        LOG_DEBUG() << "设置USB转CAN波特率";
        break;
    case UpgradeMode::Pcan:
        LOG_DEBUG() << "PCAN模式升级";
        break;
    default:
        break;
    }
    // The engine's result is only logged here.
    const int result = engine.run();
    LOG_DEBUG() << "upgrade result" << result;
    control->finish();
    // Whatever the ending, the link that is still open carries records and answers again.
    reattachReadersAfterUpgrade();
}

// ---- The link, as the upgrade engine sees it ----

void ImuLinkWorker::sendBytes(const QByteArray& bytes) {
    writeSerial(bytes, true);
}

void ImuLinkWorker::sendLongFrame(const QByteArray& frame) {
    LinkWorker::sendLongFrame(frame);
}

// User-config frames are built with both trailing parameters zero.
void ImuLinkWorker::sendUserConfig(quint8 cmd, float param) {
    writeSerial(frames::buildUserConfig(cmd, param, 0, 0), true);
}

// Bytes already buffered answer at once; otherwise it blocks for up to ms waiting for more. A
// missing or closed port answers false without waiting.
bool ImuLinkWorker::waitForBytes(int ms) {
    if (!m_serial_ptr || !m_serial_ptr->isOpen())
        return false;
    return m_serial_ptr->bytesAvailable() > 0 || m_serial_ptr->waitForReadyRead(ms);
}

qint64 ImuLinkWorker::bytesAvailable() {
    return m_serial_ptr && m_serial_ptr->isOpen() ? m_serial_ptr->bytesAvailable() : 0;
}

// Reads by the engine bypass the parser but still count toward the received-byte total.
QByteArray ImuLinkWorker::readBytes(qint64 max) {
    if (!m_serial_ptr || max <= 0)
        return QByteArray();
    const QByteArray bytes = m_serial_ptr->read(max);
    m_context->recvBytes += quint64(bytes.size());
    return bytes;
}

quint32 ImuLinkWorker::pendingFrameLength() {
    return m_parse.length();
}

void ImuLinkWorker::resetParser() {
    InitParseStatus();
}

void ImuLinkWorker::setBaudRate(qint32 baud) {
    if (m_serial_ptr)
        m_serial_ptr->setBaudRate(baud);
}

void ImuLinkWorker::restartTimers() {
    startVersionTimers();
}

// Reopens at the new baud with 8 data bits, no parity, one stop bit and no flow control. The
// parser is reset whether or not the open succeeds, so no partial frame from the old rate remains.
bool ImuLinkWorker::reopen(qint32 baud) {
    if (!m_serial_ptr)
        return false;
    m_serial_ptr->close();
    m_serial_ptr->setBaudRate(baud);
    m_serial_ptr->setDataBits(QSerialPort::Data8);
    m_serial_ptr->setParity(QSerialPort::NoParity);
    m_serial_ptr->setStopBits(QSerialPort::OneStop);
    m_serial_ptr->setFlowControl(QSerialPort::NoFlowControl);
    const bool opened = m_serial_ptr->open(QIODevice::ReadWrite);
    InitParseStatus();
    return opened;
}

void ImuLinkWorker::closePort() {
    slot_close_serial_port();
}

// An empty string means no error. A time-out does not count as one, since QSerialPort reports it
// when a wait ends without data.
QString ImuLinkWorker::linkError() {
    if (!m_serial_ptr || !m_serial_ptr->isOpen())
        return tr("串口已关闭");
    switch (m_serial_ptr->error()) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
        return QString();
    default:
        // A pulled adapter shows as a resource error on the next read or wait.
        return tr("串口错误：%1").arg(m_serial_ptr->errorString());
    }
}
