/*
 * Drives one device link from the worker's thread. It opens and closes either a serial port or a
 * CAN channel, polls the module for its version until the time-out timer ends the polling, and
 * sends each command frame kind. A successful open resets the parser and the context's integrity
 * figures, starts the version timers and then reports through SignalSerialIsOpen or
 * SignalPCanIsOpen. Serial bytes go to the subclass's data-ready slot. CAN messages are drained on
 * a 5 ms tick: tunnel-id messages are fed byte by byte to ParseByte, and other ids are assembled
 * into AHRS records for the pages. Outside sends are refused while an upgrade runs, and successful
 * writes add to the shared byte counters.
 */
#include "linkworker.h"

#include "canadapter.h"
#include "recvdatahandlemanager.h"

#include "core/commonfunctions.h"
#include "core/frames.h"
#include "core/log.h"
#include "core/protocolids.h"
#include "platform/portlatency.h"

#include <QSerialPort>
#include <QTimer>

namespace {
// From this rate up the serial version query ticks every 50 ms and gives up after 5000 ms; below
// it, for example at 9600, it ticks every 120 ms and gives up after 2000 ms.
constexpr int kHighBaud = 115200;
// A CAN channel has no data-ready signal, so its receive queue is drained on a timer of this
// period.
constexpr int kCanReadIntervalMs = 5;
// What a port or adapter held from before the connect arrives within this time of the open.
constexpr qint64 kBacklogSettleMs = 200;
} // namespace

LinkWorker::LinkWorker(QObject* parent) : QObject(parent) {
    LOG_DEBUG() << "线程创建成功 LinkWorker";
}

// Runs in the worker's thread as that thread finishes, because the thread's finished signal
// schedules deleteLater. The timers, port and latency helper have no parent, so they are deleted
// here by hand.
LinkWorker::~LinkWorker() {
    LOG_DEBUG() << "LinkWorker::~LinkWorker";
    if (m_canOpen)
        pcan::uninitialize(m_canChannel);
    delete m_versionQueryTimer;
    delete m_versionTimeoutTimer;
    delete m_canReadTimer;
    delete m_serial_ptr;
    delete m_latency;
}

void LinkWorker::InitParseStatus() {
    m_parse.reset();
    LOG_DEBUG() << "LinkWorker::InitParseStatus" << m_parse.state();
}

bool LinkWorker::isSerialOpen() const {
    return m_serial_ptr && m_serial_ptr->isOpen();
}

// The timers are created only on the first call, so repeated opens neither leak them nor connect
// their ticks twice. Each call sets the intervals for the transport: CAN queries every 100 ms and
// stops after 1000 ms, while serial starts at 120 and 5000 ms, which startVersionTimers then
// adjusts by baud.
void LinkWorker::createVersionTimers(Transport transport) {
    if (!m_versionQueryTimer) {
        m_versionQueryTimer = new QTimer;
        m_versionTimeoutTimer = new QTimer;
        m_versionTimeoutTimer->setSingleShot(true);
        connect(m_versionQueryTimer, &QTimer::timeout, this, &LinkWorker::onVersionQueryTick);
        connect(m_versionTimeoutTimer, &QTimer::timeout, this, &LinkWorker::onVersionTimeoutTick);
    }
    m_timerTransport = transport;
    if (transport == Transport::Can) {
        m_versionQueryTimer->setInterval(100);
        m_versionTimeoutTimer->setInterval(1000);
    } else {
        m_versionQueryTimer->setInterval(120);
        m_versionTimeoutTimer->setInterval(5000);
    }
}

// Does nothing before createVersionTimers has run. Stopping before starting restarts both counts
// from zero, even when a poll was already running.
void LinkWorker::startVersionTimers() {
    if (!m_versionQueryTimer)
        return;
    if (m_timerTransport == Transport::Serial && m_serial_ptr) {
        const bool fast = m_serial_ptr->baudRate() >= kHighBaud;
        m_versionQueryTimer->setInterval(fast ? 50 : 120);
        m_versionTimeoutTimer->setInterval(fast ? 5000 : 2000);
    }
    m_versionQueryTimer->stop();
    m_versionTimeoutTimer->stop();
    m_versionQueryTimer->start();
    m_versionTimeoutTimer->start();
}

void LinkWorker::stopVersionTimers() {
    if (m_versionQueryTimer)
        m_versionQueryTimer->stop();
    if (m_versionTimeoutTimer)
        m_versionTimeoutTimer->stop();
}

// The version query goes out on whichever transport is open and is noted as the last command sent.
void LinkWorker::onVersionQueryTick() {
    sendLongFrame(frames::buildLongCommand(Command::Version, 0, 0, 0, 0, 0, 0));
    m_lastCmdId = Command::Version;
    if (m_timerTransport == Transport::Can)
        LOG_DEBUG() << "发送版本信息 ";
    else
        LOG_DEBUG() << "发送了版本信息";
}

// When the query timer has already stopped, there is no poll left to end.
void LinkWorker::onVersionTimeoutTick() {
    if (!m_versionQueryTimer->isActive())
        return;
    m_versionQueryTimer->stop();
    if (m_timerTransport == Transport::Can)
        LOG_DEBUG() << "超时，终止版本号信息 ";
    else
        LOG_DEBUG() << "超时,终止版本号请求";
}

// Disconnecting first keeps a reopen from connecting readyRead twice, which would run the read
// slot twice for each signal.
void LinkWorker::connectDataReady() {
    disconnect(m_serial_ptr, &QSerialPort::readyRead, this, &LinkWorker::slot_on_read_data);
    connect(m_serial_ptr, &QSerialPort::readyRead, this, &LinkWorker::slot_on_read_data);
}

void LinkWorker::disconnectDataReady() {
    if (m_serial_ptr)
        disconnect(m_serial_ptr, &QSerialPort::readyRead, this, &LinkWorker::slot_on_read_data);
}

// The CAN read timer keeps existing; reattachCanReader connects its tick again.
void LinkWorker::detachReadersForUpgrade() {
    disconnectDataReady();
    stopVersionTimers();
    if (m_canReadTimer) {
        disconnect(m_canReadTimer, &QTimer::timeout, this, &LinkWorker::readCAN);
        m_canReadTimer->stop();
    }
}

// A closed port or a non-positive configured rate leaves the port's rate as it is.
void LinkWorker::slot_restore_baud_rate() {
    const qint32 baud = m_context->config().baud;
    if (m_serial_ptr && m_serial_ptr->isOpen() && baud > 0)
        m_serial_ptr->setBaudRate(baud);
}

// The parser is reset and the version poll restarted, so the restarted module is asked for its
// version afresh.
void LinkWorker::reattachCanReader() {
    if (!m_canOpen || !m_canReadTimer)
        return;
    disconnect(m_canReadTimer, &QTimer::timeout, this, &LinkWorker::readCAN);
    connect(m_canReadTimer, &QTimer::timeout, this, &LinkWorker::readCAN);
    InitParseStatus();
    m_versionReceived = false;
    startVersionTimers();
    m_canReadTimer->start(kCanReadIntervalMs);
}

// Drops the read buffer and, through clear(), both directions of the port's queues, so old bytes
// are never parsed as answers.
void LinkWorker::readAndDiscardPending() {
    m_serial_ptr->readAll();
    m_serial_ptr->clear();
}

// On the first call the port is created and configured as 8N1 without flow control, and the
// latency helper is started. Later calls reuse the port and change only its name and rate. Each
// attempt that reaches the open reports SerialOpened or SerialOpenFailed.
void LinkWorker::slot_open_serial_port() {
    const LinkConfig config = m_context->config();
    const QString portName = config.port;
    const qint32 baud = config.baud;
    if (!m_serial_ptr) {
        CommonFunctions::delayMs(10);
        InitParseStatus();
        createVersionTimers(Transport::Serial);
        m_serial_ptr = new QSerialPort;
        m_serial_ptr->setPortName(portName);
        m_serial_ptr->setBaudRate(baud);
        m_serial_ptr->setDataBits(QSerialPort::Data8);
        m_serial_ptr->setParity(QSerialPort::NoParity);
        m_serial_ptr->setStopBits(QSerialPort::OneStop);
        m_serial_ptr->setFlowControl(QSerialPort::NoFlowControl);
        LOG_DEBUG() << "(BaudRateType)m_baud" << baud;
        m_latency = new PortLatency(portName);
        connect(m_latency, &PortLatency::debugMessage, this,
                [](const QString& text) { LOG_DEBUG() << text; });
        connect(m_latency, &PortLatency::errorMessage, this, [](const QString& text) { LOG_WARN() << text; });
        m_latency->run();
        m_serial_ptr->open(QIODevice::ReadWrite);
        LOG_DEBUG() << "m_serial_ptr->isOpen()---> " << m_serial_ptr->isOpen();
        // A close asked for while this open waited in the queue has cleared openRequested, so the
        // open counts as failed even when the port did open.
        if (!m_serial_ptr->isOpen() || !m_context->openRequested) {
            // Reported as failed, so nothing may hold the port: another program or a later open
            // would find it busy.
            m_serial_ptr->close();
            Q_EMIT SignalSerialIsOpen(SerialOpenFailed);
            return;
        }
        // The backlog is discarded before the read slot is connected, so the parser's first bytes
        // arrive after the open.
        readAndDiscardPending();
        connectDataReady();
        LOG_DEBUG() << "请求版本号";
        startVersionTimers();
        m_context->integrity.reset(kBacklogSettleMs);
        Q_EMIT SignalSerialIsOpen(SerialOpened);
        return;
    }
    // A port that is already open is left alone and no state is reported.
    if (m_serial_ptr->isOpen())
        return;
    m_serial_ptr->setPortName(portName);
    m_serial_ptr->setBaudRate(baud);
    if (!m_serial_ptr->open(QIODevice::ReadWrite)) {
        Q_EMIT SignalSerialIsOpen(SerialOpenFailed);
        return;
    }
    // Switches the timers back to serial intervals, in case the worker last used them for CAN,
    // before startVersionTimers picks the intervals by baud.
    createVersionTimers(Transport::Serial);
    connectDataReady();
    LOG_INFO() << "打开串口"
               << " 串口号：" << portName << "波特率：" << baud;
    InitParseStatus();
    startVersionTimers();
    LOG_DEBUG() << "开启查询版本信息定时器";
    readAndDiscardPending();
    m_context->integrity.reset(kBacklogSettleMs);
    Q_EMIT SignalSerialIsOpen(SerialOpened);
}

// SerialClosed is emitted on every call, even when the port was not open, so the owner always ends
// in its closed state.
void LinkWorker::slot_close_serial_port() {
    if (m_serial_ptr && m_serial_ptr->isOpen()) {
        LOG_DEBUG() << "CloseSerialPort 关闭串口";
        if (m_versionQueryTimer && m_versionQueryTimer->isActive()) {
            stopVersionTimers();
            LOG_DEBUG() << "关闭查询版本信息定时器和超时定时器";
        }
        disconnectDataReady();
        readAndDiscardPending();
        m_serial_ptr->close();
        m_versionReceived = false;
    }
    Q_EMIT SignalSerialIsOpen(SerialClosed);
}

// Only a false status with an existing port closes it; a false status before any port exists still
// opens one.
void LinkWorker::slot_auto_connection_serial_port(bool status) {
    if (m_serial_ptr && !status)
        slot_close_serial_port();
    else
        slot_open_serial_port();
}

bool LinkWorker::refusedDuringUpgrade() const {
    if (m_upgradeActive) {
        LOG_INFO() << "upgrade running, outside write refused";
    }
    return m_upgradeActive;
}

// List layout: [0] is the command id, [1] and [2] are floats, and [3] to [6] are unsigned words.
// Fewer than 7 entries sends nothing.
void LinkWorker::slot_send_cmd_long(QVariantList values) {
    if (refusedDuringUpgrade())
        return;
    if (values.size() < 7) {
        LOG_DEBUG() << "SendCmdLong list too short:" << values.size();
        return;
    }
    const quint16 cmdId = quint16(values[0].toUInt());
    LOG_DEBUG() << "SendCmdLong cmdId = " << cmdId;
    sendLongFrame(frames::buildLongCommand(cmdId, values[1].toFloat(), values[2].toFloat(),
                                           values[3].toUInt(), values[4].toUInt(), values[5].toUInt(),
                                           values[6].toUInt()));
    m_lastCmdId = cmdId;
}

// Each repetition checks the upgrade flag again and waits after every send, the last one included.
// With times 0 nothing is sent; with the defaults (10 sends at 500 ms) the call takes about 5
// seconds.
void LinkWorker::slot_send_cmd_longs(QVariantList values, uint8_t times, uint32_t sleep_times) {
    if (refusedDuringUpgrade())
        return;
    LOG_DEBUG() << "SendCmdLongs cmdId = " << (values.isEmpty() ? QVariant() : values[0]).toInt();
    for (int i = 0; i < times; ++i) {
        slot_send_cmd_long(values);
        CommonFunctions::delayMs(int(sleep_times));
    }
}

void LinkWorker::slot_send_cmd_longs(QVariantList values, uint8_t times) {
    slot_send_cmd_longs(values, times, 500);
}

void LinkWorker::slot_send_cmd_longs(QVariantList values) {
    slot_send_cmd_longs(values, 10, 500);
}

void LinkWorker::slot_send_cmd_ack(uint16_t cmd_id, uint16_t ack_id, uint16_t result) {
    if (refusedDuringUpgrade())
        return;
    writeSerial(frames::buildAck(cmd_id, ack_id, result), false);
}

void LinkWorker::slot_send_user_config(uint8_t cmd, float param, short rev1, uint8_t rev2) {
    if (refusedDuringUpgrade())
        return;
    writeSerial(frames::buildUserConfig(cmd, param, rev1, rev2), true);
}

void LinkWorker::slot_send_bl_cmd(uint16_t cmd, uint16_t cm1, uint16_t cm2, uint16_t cm3, uint16_t cm4,
                                  uint16_t cm5, uint16_t cm6) {
    if (refusedDuringUpgrade())
        return;
    writeSerial(frames::buildBootloaderCommand(cmd, cm1, cm2, cm3, cm4, cm5, cm6), true);
}

void LinkWorker::slot_send_data(uint8_t c) {
    if (refusedDuringUpgrade())
        return;
    writeSerial(QByteArray(1, char(c)), true);
}

// This raw path has no upgrade refusal, because the upgrade engine writes through it. A zero count
// sends nothing.
void LinkWorker::slot_send_data(uint8_t* p, uint count) {
    if (count == 0)
        return;
    writeSerial(QByteArray(reinterpret_cast<const char*>(p), int(count)), true);
}

void LinkWorker::slot_send_data(QByteArray ba) {
    if (refusedDuringUpgrade())
        return;
    writeSerial(ba, false);
}

void LinkWorker::slot_send_data(QString str) {
    if (refusedDuringUpgrade())
        return;
    // toLatin1 replaces characters outside Latin-1 with '?'.
    writeSerial(str.toLatin1(), false);
}

// Returns false when the port is missing, closed or not writable, or when fewer bytes were taken
// than given; in those cases nothing is counted.
bool LinkWorker::writeSerial(const QByteArray& bytes, bool flush) {
    QMutexLocker lock(&m_writeMutex);
    if (!m_serial_ptr || !m_serial_ptr->isOpen() || !m_serial_ptr->isWritable()) {
        LOG_DEBUG() << "m_pSerialPort not write";
        return false;
    }
    const qint64 written = m_serial_ptr->write(bytes);
    if (written != bytes.size())
        return false;
    m_context->sentBytes += quint64(written);
    if (flush)
        m_serial_ptr->flush();
    return true;
}

void LinkWorker::sendLongFrame(const QByteArray& frame) {
    if (m_canOpen)
        PCan_Send(reinterpret_cast<uint8_t*>(const_cast<char*>(frame.constData())), uint(frame.size()));
    else
        writeSerial(frame, true);
}

// The frame is cut into pieces, and each piece goes out as an extended message with the configured
// transmit id. Sending stops at the first piece the channel refuses.
void LinkWorker::PCan_Send(uint8_t* p, uint count) {
    const QByteArray bytes(reinterpret_cast<const char*>(p), int(count));
    for (const QByteArray& piece : frames::cutForCan(bytes)) {
        TPCANMsg message;
        message.ID = m_canTxId;
        message.MSGTYPE = pcan::kMessageExtended;
        message.LEN = quint8(piece.size());
        std::copy(piece.cbegin(), piece.cend(), reinterpret_cast<char*>(message.DATA));
        // Only what went out counts; the rest of a frame the bus refused is not worth sending.
        const TPCANStatus status = pcan::write(m_canChannel, message);
        if (status == pcan::kNetworkDown) {
            // Every later write would fail the same way: the link ends, once the caller is done.
            QMetaObject::invokeMethod(this, &LinkWorker::closeDownNetwork, Qt::QueuedConnection);
            return;
        }
        if (status != pcan::kOk)
            return;
        m_context->sentBytes += quint64(piece.size());
    }
}

// The channel, bitrate code and transmit id are taken from the configuration at each open.
// m_canOpen is true only when initialisation returned kOk.
bool LinkWorker::openCanChannel() {
    const LinkConfig config = m_context->config();
    m_canChannel = config.channel;
    m_canBaudCode = config.bitrateCode;
    m_canTxId = config.id;
    m_canOpen = pcan::initialize(m_canChannel, m_canBaudCode) == pcan::kOk;
    return m_canOpen;
}

// The first CAN open, run as the worker's thread starts. The read timer is created and connected
// only once. This path emits CanOpened before the polls start and does not reset the integrity
// figures.
void LinkWorker::slot_connection_to_pcan() {
    createVersionTimers(Transport::Can);
    if (!m_canReadTimer) {
        m_canReadTimer = new QTimer;
        connect(m_canReadTimer, &QTimer::timeout, this, &LinkWorker::readCAN);
    }
    const bool opened = openCanChannel();
    CommonFunctions::delayMs(10);
    if (!opened) {
        // Report the failure, so the panel shows it instead of waiting for an answer.
        Q_EMIT SignalPCanIsOpen(CanOpenFailed);
        return;
    }
    InitParseStatus();
    Q_EMIT SignalPCanIsOpen(CanOpened);
    startVersionTimers();
    m_canReadTimer->start(kCanReadIntervalMs);
}

// Reopen path for a running worker. A channel that is already open just reports CanOpened again.
// Otherwise the timers are stopped and started, so both counts begin anew.
void LinkWorker::slot_open_pcan_port() {
    createVersionTimers(Transport::Can);
    if (!m_canReadTimer) {
        m_canReadTimer = new QTimer;
        connect(m_canReadTimer, &QTimer::timeout, this, &LinkWorker::readCAN);
    }
    if (m_canOpen) {
        Q_EMIT SignalPCanIsOpen(CanOpened);
        return;
    }
    const bool opened = openCanChannel();
    LOG_DEBUG() << "name3:" << m_canChannel << "Port3:" << m_canBaudCode << "ID3:" << m_canTxId;
    if (!opened) {
        Q_EMIT SignalPCanIsOpen(CanOpenFailed);
        return;
    }
    InitParseStatus();
    stopVersionTimers();
    m_canReadTimer->stop();
    startVersionTimers();
    m_canReadTimer->start(kCanReadIntervalMs);
    m_context->integrity.reset(kBacklogSettleMs);
    Q_EMIT SignalPCanIsOpen(CanOpened);
}

// CanClosed is emitted on every call, whether or not the channel was open.
void LinkWorker::slot_close_pcan_port() {
    pcan::reset(m_canChannel);
    LOG_DEBUG() << "slot_close_pcan_port 关闭pcan ";
    releaseCanChannel();
    Q_EMIT SignalPCanIsOpen(CanClosed);
    qDebug() << "close ";
}

// Shared by the close, the device loss and the network-down paths.
void LinkWorker::releaseCanChannel() {
    if (m_versionQueryTimer && m_versionQueryTimer->isActive()) {
        m_versionQueryTimer->stop();
        LOG_DEBUG() << "关闭查询版本的信息定时器 ";
    }
    if (m_versionTimeoutTimer && m_versionTimeoutTimer->isActive()) {
        m_versionTimeoutTimer->stop();
        LOG_DEBUG() << "关闭单词定时器 ";
    }
    if (m_canReadTimer)
        m_canReadTimer->stop();
    pcan::uninitialize(m_canChannel);
    m_canOpen = false;
    m_versionReceived = true;
}

// Drains every queued message in one tick. The loop ends at the first status other than kOk, and
// that status is then judged: network down and illegal hardware end the link, an empty queue is
// the normal end, and anything else is only logged.
void LinkWorker::readCAN() {
    TPCANMsg message;
    TPCANStatus status;
    {
        const RecvDataHandleManager::Batch batch;
        while ((status = pcan::read(m_canChannel, &message)) == pcan::kOk)
            handleCANMessage(message);
    }
    if (status == pcan::kNetworkDown) {
        closeDownNetwork();
        return;
    }
    if (status == pcan::kIllHardware) {
        // The adapter or the bus has been gone for the layer's bound: the link ends here,
        // as a serial link ends when its adapter is pulled.
        LOG_INFO() << "CAN device lost, closing the link";
        releaseCanChannel();
        Q_EMIT SignalPCanIsOpen(CanLost);
        return;
    }
    if (status != pcan::kQueueEmpty)
        qDebug().noquote() << "CAN read error:" << QStringLiteral("0x%1").arg(status, 0, 16);
}

// The guard makes repeated calls harmless: a call queued by PCan_Send after readCAN has already
// released the channel does nothing.
void LinkWorker::closeDownNetwork() {
    if (!m_canOpen)
        return;
    LOG_WARN() << pcan::openRefusal(m_canChannel, m_canBaudCode);
    releaseCanChannel();
    Q_EMIT SignalPCanIsOpen(CanLost);
}

// The length is capped at 8, the classic CAN payload size, and those bytes are counted as
// received. Tunnel-id messages carry the serial protocol byte by byte. Other ids are assembled,
// and only a completed record is passed on, both as a file record with its index and as a page
// message.
void LinkWorker::handleCANMessage(TPCANMsg msg) {
    const int length = qMin<int>(msg.LEN, 8);
    m_context->recvBytes += quint64(length);
    if (msg.ID == frames::kTunnelCanId) {
        for (int i = 0; i < length; ++i)
            ParseByte(msg.DATA[i]);
        return;
    }
    const CanDataAssembler::Result result = m_canData.take(msg);
    if (result.outcome != CanDataAssembler::Outcome::Completed)
        return;
    m_context->dataSeen = true;
    m_context->integrity.addUnstampedRecord(); // the data messages' "time" word holds status flags
    Q_EMIT SignalPcanDataToFile(m_canData.record(), int16_t(result.index));
    RecvDataHandleManager::instance()->postRecordToPages({PageMessage::AhrsRecord}, m_canData.record());
}
