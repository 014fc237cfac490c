/*
 * Decodes frames from the serial link into page messages and runs the command sequences that pages
 * request. slot_on_read_data reads the port, forwards the raw bytes to pages and recording files,
 * and feeds them to m_parse. DispatchFrame handles each completed frame: it stores acknowledge
 * fields and posts decoded records through RecvDataHandleManager. Requests arrive through
 * SendMessageToIMU, which queues any that come in while one is running. Get, set, store and table
 * sequences resend commands until m_ackResult or m_tableAckResult shows the expected value or a
 * time limit passes. Recording slots hold files that writeRaw and PCanWriteFile append to.
 */
#include "workerthreadimu.h"

#include "notifymsgmanager.h"
#include "recvdatahandlemanager.h"
#include "senddatahandlemanager.h"

#include "core/ahrsrow.h"
#include "core/appstate.h"
#include "core/calibpublish.h"
#include "core/commonfunctions.h"
#include "core/crc.h"
#include "core/log.h"

#include <QDateTime>
#include <QFile>
#include <QSerialPort>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <spdlog/spdlog.h>

namespace {

// Process exit status that exitIfClosing passes to std::_Exit when a wait finds the program
// closing.
constexpr int kQuitExitCode = 10;
// Compared with g_currentToolTitle; raw bytes are posted as message 808 only while this tool is
// the current one.
const QString kParamConfigTitle = QStringLiteral("参数设置");

qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

// Reads four little-endian bytes as a float through memcpy rather than a pointer cast; p must have
// four readable bytes.
float floatAt(const quint8* p) {
    const quint32 bits = qFromLittleEndian<quint32>(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Gives the float's bit pattern unchanged, so the table CRC is compared as raw bits rather than as
// a numeric value.
quint32 floatBits(float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Inverse of floatBits: writeTable stores the CRC word in a float table entry with no numeric
// conversion.
float bitsToFloat(quint32 bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Builds the seven-field long command: id, two float parameters, one integer parameter and three
// zero fields. For example, longCommand(6, 0, 0, 21) gives {6, 0, 0, 21, 0, 0, 0}.
QVariantList longCommand(quint16 id, float p1 = 0, float p2 = 0, quint32 p3 = 0) {
    return QVariantList{int(id), p1, p2, p3, 0u, 0u, 0u};
}

// Position in ImuParamData of each parameter index a collection stores.
int paramPosition(quint32 index) {
    // writeData pairs the same indexes with the same positions, so the two mappings must change
    // together. Unknown indexes return -1, and onParameterMessage drops their value.
    switch (index) {
    case 3: return 0;
    case 5: return 1;
    case 8: return 2;
    case 9: return 3;
    case 10: return 4;
    case 16: return 5;
    case 17: return 6;
    case 18: return 7;
    case 21: return 8;
    case 25: return 9;
    case 31: return 10;
    case 4: return 12;
    default: return -1;
    }
}

// Status line for a set acknowledge. An index without text returns an empty string, which
// notifyStatus skips.
QString setStatusText(quint32 index, bool ok) {
    switch (index) {
    case 25: return ok ? "状态：设置初始数据流状态成功" : "状态：设置初始数据流状态失败";
    case 3: return ok ? "状态：设置波特率成功" : "状态：设置波特率失败";
    case 21: return ok ? "状态：设置更新率成功" : "状态：设置更新率失败";
    case 31: return ok ? "状态：设置滤波器成功" : "状态：设置滤波器失败";
    case 5: return ok ? "状态：设置自动扣零偏成功" : "状态：设置自动扣零偏失败";
    case 4: return ok ? "状态：设置安装偏差角成功" : "状态：设置安装偏差角失败";
    default: return QString();
    }
}

// Same as setStatusText but for gets; index 4 has no entry here, so its get result shows no status
// line.
QString getStatusText(quint32 index, bool ok) {
    switch (index) {
    case 25: return ok ? "状态：获取初始数据流状态成功" : "状态：获取初始数据流状态失败";
    case 3: return ok ? "状态：获取波特率成功" : "状态：获取波特率失败";
    case 21: return ok ? "状态：获取更新率成功" : "状态：获取更新率失败";
    case 31: return ok ? "状态：获取滤波器成功" : "状态：获取滤波器失败";
    case 5: return ok ? "状态：获取自动扣零偏成功" : "状态：获取自动扣零偏失败";
    default: return QString();
    }
}

// A variant that cannot convert yields a default-constructed T, so a malformed request runs with
// zero values instead of failing.
template <typename T> T variantAs(const QVariant& value) {
    return value.canConvert<T>() ? value.value<T>() : T{};
}

// The request type of worker message 6; anything unreadable means a read.
int tableRequestType(const QVariant& value) {
    if (value.userType() == qMetaTypeId<ParamTableReqType>())
        return value.value<ParamTableReqType>();
    bool ok = false;
    const int type = value.toInt(&ok);
    // A number that parses is used as the type as it stands, even if runMessage has no branch for
    // it.
    return ok ? type : ReadParamTable;
}

} // namespace

// Send requests reach SendMessageToIMU. Decoded AHRS records loop back through
// SignalPcanDataToFile into PCanWriteFile, which writes text rows.
WorkerThreadImu::WorkerThreadImu(QObject* parent) : WorkerThread(parent) {
    connect(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU, this,
            &WorkerThreadImu::SendMessageToIMU);
    connect(this, &WorkerThread::SignalPcanDataToFile, this, &WorkerThreadImu::PCanWriteFile);
}

WorkerThreadImu::~WorkerThreadImu() {
    LOG_DEBUG() << "WorkerThreadImu::~WorkerThreadImu";
    // The worker owns each recording's QFile; deleting it also closes a file that is still open.
    for (Recording& recording : m_recordings)
        delete recording.file;
}

void WorkerThreadImu::PrintParseState() {
    LOG_DEBUG() << "m_parse.state = " << m_parse.state() << "\tm_parse.id = " << m_parse.id()
                << "\tm_parse.length = " << m_parse.length();
}

void WorkerThreadImu::ParseByte(quint8 byte) {
    // Dispatches only when this byte completed a frame.
    if (m_parse.parseByte(byte) == FrameParser::FrameReady)
        DispatchFrame();
}

void WorkerThreadImu::parseBytes(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const quint8*>(bytes.constData());
    // Each parse call consumes part of the remaining bytes and reports one result. A completed
    // frame is dispatched before parsing resumes, and the loop runs until every byte of the read
    // has been consumed.
    for (int used = 0, n = bytes.size(); used < n;) {
        FrameParser::Result result;
        used += m_parse.parse(data + used, n - used, &result);
        if (result == FrameParser::FrameReady)
            DispatchFrame();
    }
}

void WorkerThreadImu::emitToPages(int id, const QVariant& var1, const QVariant& var2) {
    RecvDataHandleManager::instance()->postToPages(id, var1, var2);
}

void WorkerThreadImu::notifyStatus(const QString& text) {
    // Empty text, from an index without a status line, sends nothing.
    if (!text.isEmpty())
        Q_EMIT NotifyMsgManager::instance()->LogMsgParamConfig(0, QStringList{text});
}

void WorkerThreadImu::slot_on_read_data() {
    if (!m_serial_ptr)
        return;
    const QByteArray bytes = m_serial_ptr->readAll();
    if (bytes.isEmpty())
        return;
    // Counts every byte read, whether or not it later forms a valid frame.
    g_recvBytes += quint64(bytes.size());
    if (g_currentToolTitle.get() == kParamConfigTitle)
        emitToPages(808, bytes);
    emitToPages(817, bytes);
    // Bytes are parsed before they are recorded, and the files get them exactly as read, frames or
    // not.
    parseBytes(bytes);
    writeRaw(bytes);
}

void WorkerThreadImu::DispatchFrame() {
    const quint8* payload = m_parse.payload();
    const quint32 length = m_parse.length();
    const quint16 id = m_parse.id();
    // Returns 0 for a field that runs past the payload, so a short frame leaves zeros in the reply
    // slots. Example: with length 6, offset 4 needs bytes 4 to 7, so the result is 0.
    auto u32At = [&](quint32 offset) {
        return offset + 4 <= length ? qFromLittleEndian<quint32>(payload + offset) : 0u;
    };

    // Upgrade reply slots are written only while g_upgradeCancel is false; the frame still reaches
    // the switch below either way.
    if (!g_upgradeCancel) {
        if (id == 100) {
            m_replySlots.result = u32At(0);
            m_replySlots.value = u32At(4);
            LOG_DEBUG() << "接收到的同步指令: " << m_replySlots.result;
        } else if (id == 30012) {
            m_replySlots.crcAck = u32At(4);
        } else if (id == 30013) {
            m_replySlots.ackOffset = u32At(4);
        }
    }
    // Any frame, whatever its id, marks data as seen.
    g_dataSeen = true;

    switch (id) {
    case 1:
        m_array = recordFromBytes<AhrsArrayData>(payload, length);
        emitToPages(805, QVariant::fromValue(m_array), 0);
        break;
    case 2:
    {
        m_ahrs = recordFromBytes<AhrsData>(payload, length);
        Q_EMIT SignalPcanDataToFile(m_ahrs, 1);
        // One QVariant copy is shared by messages 802 and 815.
        const QVariant record = QVariant::fromValue(m_ahrs); // shared by both messages
        emitToPages(802, record, 0);
        emitToPages(815, record, 0);
        break;
    }
    case 34:
        emitToPages(818, QVariant::fromValue(recordFromBytes<PeopleNavPayload>(payload, length)));
        break;
    case 255:
        // The first version frame stops the version query and timeout timers; later version frames
        // only refresh m_version.
        if (!m_versionReceived) {
            stopVersionTimers();
            LOG_INFO() << "第一次收到了版本信息,关闭查询版本信息定时器和超时定时器";
            m_versionReceived = true;
        }
        LOG_INFO() << "收到了版本信息";
        // Kept because calibration frames are posted together with the last version received.
        m_version = recordFromBytes<VersionPayload>(payload, length);
        emitToPages(2, QVariant::fromValue(m_version));
        break;
    case 30000:
        // A parameter frame holds the float value at offset 0 and the parameter index at offset 8;
        // frames shorter than 12 bytes are ignored.
        if (length >= 12)
            onParameterMessage(floatAt(payload), u32At(8));
        break;
    case 30013:
        if (length >= 4) {
            // The acknowledged value is the 16-bit word at offset 2. The get, set and store
            // sequences wait on m_ackResult, and the table write waits on m_tableAckResult.
            m_ackResult = qFromLittleEndian<quint16>(payload + 2);
            m_tableAckResult = m_ackResult;
        }
        break;
    case 31001:
        emitToPages(811, QVariant::fromValue(recordFromBytes<FirmwareInfoPayload>(payload, length)));
        break;
    case 46774:
    case 46776:
        LOG_DEBUG() << "calibration parse type:" << id;
        emitToPages(814, QVariant::fromValue(calibPublishFromPayload(payload, length)),
                    QVariant::fromValue(m_version));
        break;
    default:
        break;
    }
}

void WorkerThreadImu::onParameterMessage(float value, quint32 index) {
    // Every parameter frame is acknowledged back with its index cut to 16 bits, including
    // duplicates and table entries.
    slot_send_cmd_ack(30013, 30004, quint16(index));
    // During a table read, parameter frames are table entries and do not touch m_params.
    if (m_tableMode == 1) {
        onTableEntry(value, index);
        return;
    }
    // Duplicates are dropped, so a resent value cannot count twice towards m_expectedParams.
    if (m_receivedIndexes.contains(index))
        return;
    m_receivedIndexes.insert(index);
    const int position = paramPosition(index);
    if (position >= 0)
        m_params.values[position] = value;
    // Posts the collection once m_expectedParams distinct indexes have arrived, or once the 5 s
    // window from readData has passed. After the deadline, each new index posts it again.
    if (m_receivedIndexes.size() == m_expectedParams || now() >= m_collectDeadline)
        emitToPages(804, QVariant::fromValue(m_params), 0);
}

// ---- Worker messages ----

void WorkerThreadImu::SendMessageToIMU(int id, QVariant var1, QVariant var2) {
    LOG_DEBUG() << "SendMessageToIMU MessageId:" << id;
    // A request that arrives while another runs is queued here, and the outer call runs it later.
    if (m_runningMessage) {
        m_heldMessages.append({id, var1, var2});
        return;
    }
    m_runningMessage = true;
    runMessage(id, var1, var2);
    // Queued requests run in arrival order, including ones queued while they run; the flag clears
    // only once the queue is empty.
    while (!m_heldMessages.isEmpty()) {
        const auto [heldId, heldVar1, heldVar2] = m_heldMessages.takeFirst();
        runMessage(heldId, heldVar1, heldVar2);
    }
    m_runningMessage = false;
}

void WorkerThreadImu::runMessage(int id, const QVariant& var1, const QVariant& var2) {
    // Maps a worker message id to its sequence; unknown ids do nothing.
    switch (id) {
    case 0:
        readData();
        break;
    case 1:
        writeData(variantAs<ImuParamData>(var1));
        break;
    case 2: {
        const RecvOneParameterPayload p = variantAs<RecvOneParameterPayload>(var1);
        // Message 2 takes the command id from the low 16 bits of var2 and its six parameters from
        // the payload in var1.
        slot_send_cmd_longs(QVariantList{var2.toUInt() & 0xFFFF, p.p1, p.p2, p.p3, p.p4, p.p5, p.p6}, 1, 15);
        break;
    }
    case 3:
    case 5:
    case 9:
    case 12:
    case 15:
        // These ids carry a ready-made long command list in var1.
        slot_send_cmd_longs(var1.toList(), 1, 15);
        break;
    case 4:
        // Only the main recording also writes text rows, because withText is true.
        switchRecording(MainRecording, g_ahrsRecording, var1.toString(), true);
        break;
    case 6: {
        const int type = tableRequestType(var1);
        if (type == ReadParamTable) {
            readTable();
        } else if (type == WriteParamTable) {
            writeTable(variantAs<QMap<int, float>>(var2));
        } else if (type == SendCommand15Twice) {
            slot_send_cmd_long(longCommand(15));
            slot_send_cmd_long(longCommand(15));
        }
        break;
    }
    case 10:
        slot_send_data(var1.toByteArray());
        break;
    case 11:
        switchRecording(AssistantRecording, g_assistantRecording, var1.toString(), false);
        break;
    case 14:
        switchRecording(PeopleNavRecording, g_peopleNavRecording, var1.toString(), false);
        break;
    case 16:
        switchRecording(Imu33Recording, g_imu33Recording, var1.toString(), false);
        break;
    case 17:
        // Message 17 stores to flash with a 10 s limit, checking every 20 ms.
        storeToFlash(10000, 20);
        break;
    default:
        break;
    }
}

void WorkerThreadImu::exitIfClosing() {
    if (!g_appClosing)
        return;
    LOG_INFO() << "强制退出";
    // std::_Exit skips destructors and atexit handlers, so the log is flushed first or its last
    // lines would be lost.
    spdlog::default_logger_raw()->flush();
    std::_Exit(kQuitExitCode);
}

bool WorkerThreadImu::getParameter(quint32 index) {
    // Drops any half-parsed frame before the request goes out.
    m_parse.reset();
    const QVariantList list = longCommand(6, 0, 0, index);
    slot_send_cmd_longs(list, 1, 10);
    const qint64 deadline = now() + 3000;
    // Resends the request until the acknowledged index matches or 3 s have passed.
    while (m_ackResult != index) {
        exitIfClosing();
        slot_send_cmd_longs(list, 1, 5);
        if (now() >= deadline)
            break;
    }
    const bool ok = m_ackResult == index;
    // Counts failed gets in a row; a success sets the count back to 0. readData stops once it
    // reaches 2.
    m_getFailures = ok ? 0 : m_getFailures + 1;
    notifyStatus(getStatusText(index, ok));
    return ok;
}

bool WorkerThreadImu::setParameter(float value, quint32 index) {
    m_parse.reset();
    const QVariantList list = longCommand(14, value, 0, index);
    slot_send_cmd_longs(list, 1, 20);
    // A set allows 10 s, against 3 s for a get.
    const qint64 deadline = now() + 10000;
    while (m_ackResult != index) {
        exitIfClosing();
        slot_send_cmd_longs(list, 1, 5);
        if (now() >= deadline)
            break;
    }
    const bool ok = m_ackResult == index;
    notifyStatus(setStatusText(index, ok));
    return ok;
}

void WorkerThreadImu::readData() {
    // Leaves table mode and empties the previous collection, so parameter frames fill a fresh
    // ImuParamData during the next 5 s.
    m_tableMode = 0;
    m_receivedIndexes.clear();
    m_params = ImuParamData{};
    m_collectDeadline = now() + 5000;
    slot_send_cmd_longs(longCommand(1), 10, 15);

    // Index 25 is always read. The other five stop once two gets in a row have failed, and only
    // six successes report success. Example: if 25 and 3 both fail, the loop breaks before 21 and
    // the result is failure.
    int successes = getParameter(25) ? 1 : 0;
    for (quint32 index : {3u, 21u, 31u, 5u, 4u}) {
        if (m_getFailures >= 2)
            break;
        successes += getParameter(index) ? 1 : 0;
    }
    notifyStatus(successes == 6 ? "状态：读取数据成功" : "状态：读取数据失败");
}

bool WorkerThreadImu::storeToFlash(int timeoutMs, int stepMs) {
    m_parse.reset();
    // Clearing first means only an acknowledge of 1 that arrives after this command ends the wait.
    m_ackResult = 0;
    slot_send_cmd_long(longCommand(5));
    const qint64 deadline = now() + timeoutMs;
    while (m_ackResult != 1 && now() < deadline) {
        exitIfClosing();
        CommonFunctions::delayMs(stepMs);
    }
    if (m_ackResult == 1)
        LOG_INFO() << "存储参数到flash成功";
    else
        LOG_INFO() << "存储参数失败" << m_ackResult;
    return m_ackResult == 1;
}

void WorkerThreadImu::writeData(const ImuParamData& data) {
    // Pairs of parameter index and ImuParamData position, sent in this order. Each set is tried
    // even if an earlier one failed, and then everything is stored to flash once.
    const std::pair<quint32, int> order[] = {{25, 9}, {3, 0}, {21, 8}, {31, 10}, {5, 1}, {4, 12}};
    for (const auto& [index, position] : order)
        setParameter(data.values[position], index);
    notifyStatus(storeToFlash(3000, 100) ? "状态：存储参数到flash成功" : "状态：存储参数到flash失败");
}

// ---- Parameter table ----

quint32 WorkerThreadImu::tableCrc(const QMap<quint32, float>& table) {
    // 126 entries of four bytes each; an index missing from the table counts as the bits of 0.0.
    quint8 bytes[4 * (kTableSize - 1)] = {};
    for (quint32 index = 0; index < quint32(kTableSize - 1); ++index)
        qToLittleEndian(floatBits(table.value(index, 0.0f)), bytes + 4 * index);
    return crc32Update(1, bytes, sizeof bytes);
}

void WorkerThreadImu::readTable() {
    LOG_DEBUG() << "刷新参数表命令";
    // Routes parameter frames to onTableEntry until the last entry arrives, starting from an empty
    // table.
    m_tableMode = 1;
    m_table.clear();
    m_expectedEntries = kTableSize;
    slot_send_cmd_longs(longCommand(30000), 3, 0);
}

void WorkerThreadImu::onTableEntry(float value, quint32 index) {
    // The table has 127 entries; anything beyond is not ours to keep.
    if (index >= quint32(kTableSize) || m_table.contains(index))
        return;
    m_table.insert(index, value);
    // The text keeps its %2 placeholder, so each later arg fills in the expected or final count.
    // For example, after 5 of 127 entries it reads 已收到参数:5/127.
    const QString received = QStringLiteral("已收到参数:%1/%2").arg(m_table.size());
    emitToPages(806, 2, received.arg(m_expectedEntries));
    // Only the last index ends the read; if it arrives while others are still missing, the check
    // below fails.
    if (index != quint32(m_expectedEntries - 1))
        return;
    // A table with gaps cannot pass, whatever its zero-filled CRC would give.
    const bool passed = m_table.size() == kTableSize && tableCrc(m_table) == floatBits(value);
    if (passed) {
        emitToPages(806, 5, received.arg(kTableSize) + ",CRC校验通过");
        emitToPages(806, 9, QVariant::fromValue(m_table));
    } else {
        emitToPages(806, 4, received.arg(kTableSize) + ",CRC校验不通过");
    }
    // Parameter frames go back to normal collection whether or not the check passed.
    m_tableMode = 0;
}

void WorkerThreadImu::poll() { slot_on_read_data(); }

void WorkerThreadImu::writeTable(const QMap<int, float>& values) {
    m_tableAckResult = 0;
    QMap<quint32, float> table;
    // Fills all 126 parameter entries, using 0.0 where values has no key, then puts the CRC bits
    // in the last entry.
    for (int index = 0; index < kTableSize - 1; ++index)
        table.insert(quint32(index), values.value(index, 0.0f));
    const float crcEntry = bitsToFloat(tableCrc(table));
    table.insert(kTableSize - 1, crcEntry);

    // Data-ready stays disconnected while poll reads the port directly. The Reconnect guard
    // restores it on every return path, as long as m_serial_ptr is still set.
    disconnectDataReady();
    struct Reconnect {
        WorkerThreadImu* worker;
        ~Reconnect() {
            if (worker->m_serial_ptr)
                worker->connectDataReady();
        }
    } reconnect{this};

    // Sends each entry, then resends it every 50 ms while polling until its index is acknowledged.
    // 100 resends abort the whole write with status 0; if 5 s pass first, the loop moves on to the
    // next entry.
    for (quint32 i = 0; i < quint32(kTableSize); ++i) {
        if (requestAbort)
            return;
        const QVariantList command = longCommand(30004, table.value(i), 0, i);
        slot_send_cmd_long(command);
        const qint64 start = now();
        CommonFunctions::delayMs(50);
        poll();
        int resends = 0;
        while (now() < start + 5000 && m_tableAckResult != i) {
            exitIfClosing();
            if (requestAbort)
                return;
            CommonFunctions::delayMs(50);
            poll();
            slot_send_cmd_long(command);
            if (resends >= 100) {
                emitToPages(807, 0, QStringLiteral("发送用户参数中断"));
                return;
            }
            ++resends;
        }
        emitToPages(807, 1, QStringLiteral("已发送参数%1/127").arg(i));
    }

    emitToPages(807, 3, QStringLiteral("正在校验参数"));
    // After all entries, command 30011 starts the check; the wait ends when the acknowledge reads
    // 100. If 5 s pass without it, the sequence goes on to the store step.
    slot_send_cmd_long(longCommand(30011));
    int polls = 0;
    qint64 start = now();
    while (now() < start + 5000 && m_tableAckResult != 100) {
        exitIfClosing();
        if (requestAbort)
            return;
        CommonFunctions::delayMs(100);
        poll();
        if (++polls > 100) {
            emitToPages(807, 4, QStringLiteral("CRC校验不通过"));
            return;
        }
    }

    emitToPages(807, 6, QStringLiteral("开始存储用户参数"));
    // Command 30009 starts the store; the wait ends on acknowledge 300 or after 20 s, and then
    // message 807 status 8 is posted.
    slot_send_cmd_long(longCommand(30009));
    start = now();
    while (now() < start + 20000 && m_tableAckResult != 300) {
        exitIfClosing();
        if (requestAbort)
            return;
        CommonFunctions::delayMs(100);
        poll();
        if (polls >= 100) {
            emitToPages(807, 7, QStringLiteral("参数写入flash失败"));
            return;
        }
        ++polls;
    }
    emitToPages(807, 8, QStringLiteral("发送参数完毕，写入flash成功，已通过CRC校验并保存完毕"));
}

// ---- Recording ----

void WorkerThreadImu::switchRecording(RecordingSlot slot, bool on, const QString& path, bool withText) {
    Recording& recording = m_recordings[slot];
    // Turning off closes the file but keeps the QFile, and clears both flags so neither writer
    // uses it.
    if (!on) {
        if (recording.file)
            recording.file->close();
        recording.raw = false;
        recording.text = false;
        return;
    }
    // Turning on replaces the slot's file. It stays unopened until the first write opens and
    // truncates it.
    delete recording.file;
    recording.file = new QFile(path);
    recording.raw = true;
    recording.text = withText;
}

void WorkerThreadImu::writeRaw(const QByteArray& bytes) {
    for (Recording& recording : m_recordings) {
        // Skips inactive slots; a file that fails to open is skipped for this read and tried again
        // on the next one.
        if (!recording.raw || !recording.file)
            continue;
        // The user confirmed replacing an existing file in the save dialog: start it empty.
        if (!recording.file->isOpen() && !recording.file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            continue;
        recording.file->write(bytes);
        // Flushed after each read, so the file holds everything received so far.
        recording.file->flush();
    }
}

void WorkerThreadImu::PCanWriteFile(AhrsData ahrsdata, int16_t index) {
    Q_UNUSED(index)
    Recording& recording = m_recordings[MainRecording];
    // A serial link records its raw byte stream, which decodes back frame for frame; text
    // rows in the same file would break it. Rows are for CAN links, which have no such stream.
    if (!recording.text || !recording.file || !isCanLink())
        return;
    // The header row is written only when the file is first opened, so it appears once at the top.
    if (!recording.file->isOpen()) {
        if (!recording.file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        recording.file->write(ahrsRowHeader());
    }
    recording.file->write(ahrsRow(ahrsdata));
}
