/*
 * Simulates the sensor module on a pseudo-terminal, on the virtual CAN bus, or on both. Bytes from
 * either link go through onBytes, which routes them to the adapter, the bootloader or the link's
 * frame parser. handleCommand answers the parsed commands from the parameter table and the
 * options. A precise timer drives the measurement stream and sends every sample the clock owes in
 * the current stream mode, while a second timer publishes a calibration frame. Entering the
 * bootloader stops both timers; its reboot signal resets the parsers, the CAN identifiers and,
 * optionally, the table before streaming starts again.
 */
#include "modulesimulator.h"

#include "core/calibrationentries.h"

#include "candataencoder.h"
#include "core/bootloaderpatterns.h"
#include "core/frames.h"
#include "core/protocolids.h"
#include "motionmodel.h"

#include <QtEndian>
#include <cstring>
#include <limits>

namespace {

constexpr int kCalibrationPeriodMs = 1000;
constexpr int kCalibrationBlocks = 2;
// Resets the walked track of the pedestrian stream.
const QByteArray kTrackReset = QByteArrayLiteral("AT+PDRRESET\r\n");

// Copies the record's bytes as they lie in memory, so the record's layout is the wire layout.
template <typename Record> QByteArray bytesOf(const Record& record) {
    return QByteArray(reinterpret_cast<const char*>(&record), int(sizeof record));
}

// The 24-byte parameter block of a long command: p1, p2 as f32 patterns, p3..p6.
struct CommandWords {
    quint32 w[6] = {};
    float p1() const {
        float v;
        std::memcpy(&v, &w[0], sizeof v);
        return v;
    }
};

// Reads up to six little-endian words, and words past the payload length stay 0; e.g. a 12-byte
// payload fills w[0]..w[2].
CommandWords commandWords(const quint8* payload, quint32 length) {
    CommandWords words;
    for (quint32 i = 0; i < 6 && 4 * i + 4 <= length; ++i)
        words.w[i] = qFromLittleEndian<quint32>(payload + 4 * i);
    return words;
}

void copyText(char* field, size_t size, const char* text) {
    // At most size - 1 characters are copied, so the field's last byte is left untouched.
    std::strncpy(field, text, size - 1);
}

} // namespace

ModuleSimulator::ModuleSimulator(const SimOptions& options, QObject* parent)
    : QObject(parent), m_options(options),
      m_defaults(options.firmwareVersion, options.hardwareVersion, options.rateHz,
                 options.stream != SimOptions::Stream::Off),
      m_table(m_defaults), m_faults(options.dropProbability, options.corruptProbability),
      m_stream(options.stream), m_can(options.canInterface, options.canHostId), m_bootloader(options),
      m_canBootReplyId(options.canHostId) {
    // Bootloader replies go back on the link it was entered from; on CAN they use the current boot
    // reply id.
    connect(&m_bootloader, &SimBootloader::reply, this, [this](const QByteArray& bytes) {
        if (m_bootLink == Link::Serial)
            m_pty.writeReply(bytes);
        else
            m_can.writeFramed(bytes, m_canBootReplyId);
    });
    connect(&m_bootloader, &SimBootloader::rebooted, this, [this] {
        if (m_options.resetTableOnUpgrade)
            m_table = m_defaults;
        // The parsers and the legacy-reset tail are cleared, so bytes left from the bootloader
        // session are not read as application frames.
        m_serialParser.reset();
        m_serialTail.clear();
        // The application starts again on its own identifiers.
        m_canParser.reset();
        m_can.setHostId(m_options.canHostId);
        m_canBootReplyId = m_options.canHostId;
        m_canSwitchRequested = false;
        startStream();
        Q_EMIT bootloaderActive(false);
    });
    connect(&m_pty, &PtyPort::received, this,
            [this](const QByteArray& bytes) { onBytes(Link::Serial, bytes); });
    // With the adapter, serial bytes go to it instead of the module (see onBytes), and its replies
    // go out on the pseudo-terminal.
    if (options.adapter) {
        m_adapter = std::make_unique<SimAdapter>(options);
        connect(m_adapter.get(), &SimAdapter::reply, this,
                [this](const QByteArray& bytes) { m_pty.writeReply(bytes); });
    }
    connect(&m_can, &CanBusPort::received, this,
            [this](const QByteArray& bytes) { onBytes(Link::Can, bytes); });
    connect(&m_can, &CanBusPort::otherFrame, this, &ModuleSimulator::onOtherCanFrame);
    connect(&m_can, &CanBusPort::connected, this, [this] {
        // canConnected is emitted only on the first join, so rejoins after the bus host went away
        // stay silent.
        if (!m_canAnnounced) {
            m_canAnnounced = true;
            Q_EMIT canConnected(m_can.interfaceName());
        }
    });

    // Frames owed by the clock are sent on every tick, so a late tick loses none.
    m_streamTimer.setTimerType(Qt::PreciseTimer);
    // The timer ticks at twice the sample rate, e.g. every 5 ms at 100 Hz; above 500 Hz it ticks
    // every 1 ms and sends several samples per tick.
    m_streamTimer.setInterval(qMax(1, 500 / options.rateHz));
    connect(&m_streamTimer, &QTimer::timeout, this, &ModuleSimulator::onStreamTick);
    m_calibTimer.setInterval(kCalibrationPeriodMs);
    connect(&m_calibTimer, &QTimer::timeout, this, &ModuleSimulator::publishCalibration);
    m_unplugTimer.setSingleShot(true);
    connect(&m_unplugTimer, &QTimer::timeout, this, &ModuleSimulator::unplugSerial);
    // Queued: the block that triggers it is still being read from the terminal.
    connect(&m_bootloader, &SimBootloader::unplugDue, this, &ModuleSimulator::unplugSerial,
            Qt::QueuedConnection);
}

ModuleSimulator::~ModuleSimulator() {
    stop();
}

QString ModuleSimulator::startSerial(QString* error) {
    QString why;
    // The sent log opens before the terminal; if either fails, the method returns an empty path
    // with the reason in error.
    if ((!m_options.sentLogPath.isEmpty() && !m_sentLog.open(m_options.sentLogPath, &why)) ||
        !m_pty.open(m_options.baud, &why)) {
        if (error)
            *error = why;
        return QString();
    }
    if (m_options.unplugAfterSeconds > 0)
        m_unplugTimer.start(int(m_options.unplugAfterSeconds * 1000));
    // With bootloaderAtStart the module comes up in its bootloader; with the adapter it does not
    // stream on its own.
    if (m_options.bootloaderAtStart)
        enterBootloader(Link::Serial);
    else if (!m_adapter)
        startStream();
    return m_pty.devicePath();
}

bool ModuleSimulator::startCan(QString* error) {
    QString why;
    if (!m_can.open(&why)) {
        if (error)
            *error = why;
        return false;
    }
    // Once joined, CAN always starts the stream; m_canStarted also sends the AHRS stream as CAN
    // data messages.
    m_canStarted = true;
    startStream();
    return true;
}

void ModuleSimulator::stop() {
    m_streamTimer.stop();
    m_calibTimer.stop();
    m_unplugTimer.stop();
    m_pty.close();
    m_can.close();
    m_canStarted = false;
}

void ModuleSimulator::startStream() {
    // A running timer is left alone, so a second start does not reset the clock or the sample
    // count.
    if (m_streamTimer.isActive())
        return;
    m_streamClock.start();
    m_nextSample = 0;
    m_streamTimer.start();
    if (m_options.calib)
        m_calibTimer.start();
}

void ModuleSimulator::unplugSerial() {
    m_pty.close();
    Q_EMIT serialUnplugged();
    // Unplugging serial ends the simulator only when CAN is not running.
    if (!m_canStarted) {
        stop();
        Q_EMIT finished();
    }
}

void ModuleSimulator::unplugCan() {
    m_can.close();
    m_canStarted = false;
    Q_EMIT canUnplugged();
    // Unplugging CAN ends the simulator only when the pseudo-terminal is already closed.
    if (!m_pty.isOpen()) {
        stop();
        Q_EMIT finished();
    }
}

void ModuleSimulator::enterBootloader(Link link) {
    // The application stops streaming while its bootloader runs.
    m_streamTimer.stop();
    m_calibTimer.stop();
    m_bootLink = link;
    m_bootloader.enter();
    Q_EMIT bootloaderActive(true);
}

bool ModuleSimulator::legacyResetSeen(const QByteArray& bytes) {
    m_serialTail += bytes;
    // Both legacy reset frames are searched in the gathered tail, so a pattern split between two
    // reads is still found.
    for (int index : {0, 1}) {
        if (m_serialTail.contains(BootloaderPatterns::legacyResetFrame(index)))
            return true;
    }
    // Keeping twice the pattern size bounds the tail while still holding any pattern split across
    // reads.
    m_serialTail = m_serialTail.right(2 * BootloaderPatterns::kLegacyResetSize);
    return false;
}

void ModuleSimulator::onOtherCanFrame(quint32 id, const QByteArray& payload) {
    using namespace BootloaderPatterns;
    // The claim works only after the switch request; the host and reply ids then move to the boot
    // identifiers until the reboot restores them.
    if (id == kCanSwitchRequestId && payload == kCanSwitchRequest) {
        m_canSwitchRequested = true;
    } else if (id == kCanClaimId && payload == kCanClaim && m_canSwitchRequested) {
        m_can.setHostId(kCanBootHostId);
        m_canBootReplyId = kCanBootReplyId;
    }
}

void ModuleSimulator::onBytes(Link link, const QByteArray& bytes) {
    if (link == Link::Serial)
        Q_EMIT serialBytesReceived(bytes);
    // With the adapter, every serial byte goes to it, ahead of the bootloader and the parser.
    if (link == Link::Serial && m_adapter) {
        m_adapter->feed(bytes);
        return;
    }
    // While the bootloader runs on this link it gets the raw bytes; the other link still reaches
    // the application.
    if (m_bootloader.isActive() && m_bootLink == link) {
        m_bootloader.feed(bytes);
        return;
    }
    if (link == Link::Serial) {
        if (legacyResetSeen(bytes)) {
            m_serialTail.clear();
            enterBootloader(Link::Serial);
            return;
        }
        findTextCommands(bytes);
    }
    FrameParser& parser = link == Link::Serial ? m_serialParser : m_canParser;
    const auto* data = reinterpret_cast<const quint8*>(bytes.constData());
    FrameParser::Result result;
    int used = 0;
    // Frames are parsed until the parser reports Pending. If a command entered the bootloader on
    // this link, the rest of the chunk after that frame goes to the bootloader instead.
    do {
        used += parser.parse(data + used, bytes.size() - used, &result);
        if (result != FrameParser::FrameReady)
            continue;
        handleCommand(link, parser.id(), parser.payload(), parser.length());
        if (m_bootloader.isActive() && m_bootLink == link) {
            m_bootloader.feed(bytes.mid(used));
            return;
        }
    } while (result != FrameParser::Pending);
}

void ModuleSimulator::findTextCommands(const QByteArray& bytes) {
    m_textTail += bytes;
    // Each reset found moves the track origin to the next sample and drops the text up to its end.
    // The tail then keeps size - 1 bytes, which is enough for a command split over reads without
    // matching it twice.
    for (int at = m_textTail.indexOf(kTrackReset); at >= 0; at = m_textTail.indexOf(kTrackReset)) {
        Q_EMIT textCommandReceived(kTrackReset);
        m_trackStartSample = m_nextSample;
        m_textTail.remove(0, at + kTrackReset.size());
    }
    m_textTail = m_textTail.right(kTrackReset.size() - 1);
}

void ModuleSimulator::handleCommand(Link link, quint16 id, const quint8* payload, quint32 length) {
    Q_EMIT commandReceived(id);
    if (int(id) == m_options.unplugOnCommand) {
        // Queued: the bytes that carried the command are still being read from this link.
        QMetaObject::invokeMethod(
            this, link == Link::Serial ? &ModuleSimulator::unplugSerial : &ModuleSimulator::unplugCan,
            Qt::QueuedConnection);
        // A command that matches unplugOnCommand gets no other handling or answer.
        return;
    }
    const CommandWords words = commandWords(payload, length);
    // The index is the third parameter word, p3; a payload too short to hold it reads it as 0.
    const quint32 index = words.w[2];
    switch (id) {
    case Command::Version:
        answer(link, {versionFrame()});
        break;
    case Command::SetMode:
        // The mode arrives as a float pattern in p1 and is rounded, so 1.9999 and 2.0 select the
        // same mode; unknown modes leave the stream as it is.
        setStreamMode(qRound(words.p1()));
        break;
    case Command::StoreParams:
        acknowledge(link, id, AckResult::ParamsStored);
        // With announceUploaderMs at 0 or more, the uploader text follows the acknowledgment after
        // that delay, always on the pseudo-terminal.
        if (m_options.announceUploaderMs >= 0)
            QTimer::singleShot(m_options.announceUploaderMs, this,
                               [this] { m_pty.writeReply(QByteArrayLiteral("HC32_UPLOADER")); });
        break;
    case Command::GetParameter:
        // Indices outside the table get no answer at all.
        if (ParameterTable::isIndex(index))
            acknowledge(link, id, quint16(index), {parameterFrame(int(index))});
        break;
    case Command::SetParameter:
        if (ParameterTable::isIndex(index)) {
            m_table.setBits(int(index), words.w[0]);
            // A single change keeps the stored table consistent, as the module does.
            if (int(index) != ParameterTable::kCrcIndex)
                m_table.updateCrc();
            acknowledge(link, id, quint16(index));
        }
        break;
    case Command::Command15:
        // Restores the defaults; the host sends it twice and awaits no answer.
        m_table = m_defaults;
        break;
    case Command::ReadTable: {
        // The first spoiltTableAnswers reads return an inverted CRC entry. The counter grows on
        // every read, so e.g. a setting of 2 gives two bad reads, then good ones.
        const bool spoilt = m_tableAnswers++ < m_options.spoiltTableAnswers;
        QVector<QByteArray> frames;
        for (int i = 0; i < ParameterTable::kEntries; ++i)
            frames.append(parameterFrame(i, spoilt));
        answer(link, frames);
        break;
    }
    case Command::WriteTableEntry:
        // The host sends entry 126 itself; command 30011 checks it.
        if (ParameterTable::isIndex(index)) {
            // With forgetTableWrites each entry is still acknowledged but the table stays
            // unchanged, so the later verify sees the old table.
            if (!m_options.forgetTableWrites)
                m_table.setBits(int(index), words.w[0]);
            acknowledge(link, id, quint16(index));
        }
        break;
    case Command::VerifyTable:
        // A table that fails the check gets no acknowledgment at all.
        if (m_table.crcMatches() && !m_options.badTableCrc)
            acknowledge(link, id, AckResult::TableVerified);
        break;
    case Command::StoreTable:
        acknowledge(link, id, AckResult::TableStored);
        break;
    case Command::FirmwareInfo:
        answer(link, {firmwareInfoFrame()});
        break;
    case BootCommand::EnterBootloader:
        // This holds only on serial and only with the unlock payload; any other payload on this id
        // is ignored.
        if (link == Link::Serial &&
            BootloaderPatterns::payloadIs(payload, length, BootloaderPatterns::kUnlock))
            enterBootloader(Link::Serial);
        break;
    case BootCommand::BatchAnnounce:
        // On CAN the first announce pattern resets the module into its bootloader.
        if (link == Link::Can &&
            BootloaderPatterns::payloadIs(payload, length, BootloaderPatterns::kBatchFirst))
            enterBootloader(Link::Can);
        break;
    case Command::Ack: // the host acknowledges our parameter messages; nothing to answer
    default:
        break;
    }
}

void ModuleSimulator::setStreamMode(int mode) {
    switch (mode) {
    case StreamMode::Ahrs:
        m_stream = SimOptions::Stream::Ahrs;
        // The operator starts turning the module over once the host asks for its stream.
        m_facesStartSample = m_nextSample;
        break;
    case StreamMode::Array:
        m_stream = SimOptions::Stream::Array;
        break;
    case StreamMode::Pedestrian:
        m_stream = SimOptions::Stream::Pedestrian;
        break;
    case StreamMode::CommandMode:
        m_stream = SimOptions::Stream::Off;
        break;
    default:
        break;
    }
}

void ModuleSimulator::answer(Link link, const QVector<QByteArray>& frames) {
    for (const QByteArray& frame : frames)
        sendReply(link, frame);
}

void ModuleSimulator::acknowledge(Link link, quint16 commandId, quint16 result,
                                  const QVector<QByteArray>& then) {
    QVector<QByteArray> frames;
    // Commands listed in noAck still get their follow-on frames, just without the acknowledgment.
    if (!m_options.noAck.contains(commandId))
        frames.append(ackFrame(commandId, result));
    frames += then;
    // With a delay, the frames are copied into the timer callback and sent together later.
    if (m_options.ackDelayMs > 0)
        QTimer::singleShot(m_options.ackDelayMs, this, [this, link, frames] { answer(link, frames); });
    else
        answer(link, frames);
}

QByteArray ModuleSimulator::ackFrame(quint16 commandId, quint16 result) const {
    QByteArray payload(8, '\0'); // acknowledged id, result, acknowledged offset (0)
    qToLittleEndian(commandId, payload.data());
    qToLittleEndian(result, payload.data() + 2);
    return frames::buildDeviceFrame(DeviceMessage::Ack, payload);
}

QByteArray ModuleSimulator::parameterFrame(int index, bool spoilCrc) const {
    quint32 bits = m_table.bits(index);
    // The CRC entry is inverted when the option or a spoilt read asks for it; other entries go out
    // as stored.
    if (index == ParameterTable::kCrcIndex && (m_options.badTableCrc || spoilCrc))
        bits = ~bits;
    QByteArray payload(24, '\0'); // value at 0, index at 8
    qToLittleEndian(bits, payload.data());
    qToLittleEndian(quint32(index), payload.data() + 8);
    return frames::buildDeviceFrame(DeviceMessage::Parameter, payload);
}

QByteArray ModuleSimulator::versionFrame() const {
    VersionPayload v;
    v.firmwareVersion = m_options.firmwareVersion;
    v.hardwareVersion = m_options.hardwareVersion;
    v.baseBoardVersion = m_options.baseBoardVersion;
    std::memcpy(v.serialNumber, m_options.serialNumber.constData(),
                qMin(sizeof v.serialNumber, size_t(m_options.serialNumber.size())));
    // Stored so that the host's four-letter conversion (last byte first) reads it back.
    v.boardCode = qFromLittleEndian<quint32>(m_options.boardCode.leftJustified(4, '\0').constData());
    v.master = m_options.master ? 1 : 0;
    v.configSectorFault = m_options.configFault;
    v.calibSectorFault = m_options.calibFault;
    return frames::buildDeviceFrame(DeviceMessage::Version, bytesOf(v));
}

QByteArray ModuleSimulator::firmwareInfoFrame() const {
    FirmwareInfoPayload info;
    info.line1 = m_options.firmwareVersion;
    info.line2 = m_options.hardwareVersion;
    // The board code is packed the same way as in the version frame, with short codes padded to
    // four bytes with zeros.
    info.boardCode = qFromLittleEndian<quint32>(m_options.boardCode.leftJustified(4, '\0').constData());
    for (int i = 0; i < 3; ++i) // the chip's unique id: the serial number's words
        info.line4[i] = qFromLittleEndian<quint32>(m_options.serialNumber.constData() + 4 * i);
    copyText(info.text1, sizeof info.text1, "2024-01-15");
    copyText(info.text2, sizeof info.text2, "12:00:00");
    copyText(info.text3, sizeof info.text3, "DAZI module simulator");
    return frames::buildDeviceFrame(DeviceMessage::FirmwareInfo, bytesOf(info));
}

QByteArray ModuleSimulator::calibrationFrame() const {
    // 8-byte header, blocks of 256 bytes, then one big-endian 16-bit value per block.
    quint8 p[8 + 258 * kCalibrationBlocks] = {};
    std::memcpy(p, "CALB", 4);
    qToLittleEndian<quint32>(1, p + 8);                          // calibration version
    std::memcpy(p + 12, m_options.serialNumber.constData(), 12); // unit id
    for (int axis = 0; axis < 3; ++axis)                         // gyro scale factors
        qToLittleEndian(quint32(0x3F800000), p + 28 + 4 * axis);
    qToLittleEndian<qint32>(-40, p + 152); // temperature range of the calibration, °C
    qToLittleEndian<qint32>(85, p + 156);
    for (int block = 0; block < kCalibrationBlocks; ++block)
        qToBigEndian(quint16(1000 * (block + 1)), p + 8 + 256 * kCalibrationBlocks + 2 * block);
    return frames::buildDeviceFrame(DeviceMessage::CalibPublish,
                                    QByteArray(reinterpret_cast<const char*>(p), sizeof p));
}

void ModuleSimulator::sendReply(Link link, QByteArray frame) {
    // A dropped reply is simply not sent; corruption spares the first two bytes, so the frame's
    // start can still be found.
    if (!m_faults.pass())
        return;
    m_faults.maybeCorrupt(reinterpret_cast<quint8*>(frame.data()), frame.size(), 2);
    if (link == Link::Serial)
        m_pty.writeReply(frame);
    else
        m_can.writeFramed(frame);
}

void ModuleSimulator::sendStreamFrame(QByteArray frame, bool tunnelOnCan) {
    if (!m_faults.pass()) {
        m_sentLog.record(frame, SentLog::Dropped);
        return;
    }
    // The log records the frame as built, before corruption, along with how it went out.
    const QByteArray built = frame;
    const bool corrupted = m_faults.maybeCorrupt(reinterpret_cast<quint8*>(frame.data()), frame.size(), 2);
    const bool written = m_pty.writeStream(frame);
    m_sentLog.record(built, !written ? SentLog::Unsent : corrupted ? SentLog::Corrupted : SentLog::Intact);
    // tunnelOnCan also sends the possibly corrupted copy on CAN, whether or not the serial write
    // happened.
    if (tunnelOnCan)
        m_can.writeFramed(frame);
}

void ModuleSimulator::sendStreamCanMessages(QVector<TPCANMsg> messages) {
    for (TPCANMsg& message : messages) {
        if (!m_faults.pass())
            continue;
        // In CAN messages any data byte may be corrupted, starting from byte 0.
        m_faults.maybeCorrupt(message.DATA, message.LEN, 0);
        m_can.writeMessage(message);
    }
}

void ModuleSimulator::onStreamTick() {
    const int rate = m_options.rateHz;
    // due is the number of samples owed since the stream started, plus one so that sample 0 goes
    // out on the first tick; e.g. at 100 Hz after 25 ms, due is 3 and samples 0..2 get sent.
    const quint64 due = quint64(m_streamClock.nsecsElapsed()) * quint64(rate) / 1000000000u + 1;
    // After a stall of more than a second the module does not burst: it lost those samples.
    if (due > m_nextSample + quint64(rate))
        m_nextSample = due - quint64(rate);
    for (; m_nextSample < due; ++m_nextSample)
        sendSample(m_nextSample);
}

void ModuleSimulator::sendSample(quint64 sample) {
    const int rate = m_options.rateHz;
    switch (m_stream) {
    case SimOptions::Stream::Ahrs: {
        // The rest model's time counts from the sample at which the host asked for the AHRS
        // stream, only when positionSeconds is set; qMin keeps the difference from going below
        // zero.
        const quint64 facesStart = m_options.positionSeconds > 0 ? qMin(sample, m_facesStartSample) : 0;
        AhrsData record = m_options.atRest() ? motion::atRest(sample - facesStart, rate, m_options)
                                             : motion::ahrs(sample, rate);
        record.time_us = motion::timeStampUs(sample, rate);
        record = calibrated(record);
        // Every nanEvery-th sample, counting from 1, gets a NaN gyro x, e.g. with nanEvery 50 that
        // is samples 49, 99 and so on.
        if (m_options.nanEvery > 0 && (sample + 1) % quint64(m_options.nanEvery) == 0)
            record.gyroX = std::numeric_limits<float>::quiet_NaN();
        // On CAN the measurement travels as data messages instead of frames.
        if (m_pty.isOpen())
            sendStreamFrame(frames::buildDeviceFrame(DeviceMessage::AhrsData, bytesOf(record)), false);
        if (m_canStarted)
            sendStreamCanMessages(m_options.canRaw ? candataencoder::rawSet(record)
                                                   : candataencoder::floatSet(record, quint16(sample)));
        break;
    }
    case SimOptions::Stream::Array:
        sendStreamFrame(
            frames::buildDeviceFrame(DeviceMessage::ArrayData, bytesOf(motion::array(sample, rate))), true);
        break;
    case SimOptions::Stream::Pedestrian: {
        // The walk starts again from the origin after a reset; the device clock runs on.
        PeopleNavPayload record = motion::pedestrian(sample - qMin(sample, m_trackStartSample), rate);
        record.timeMs = motion::pedestrian(sample, rate).timeMs;
        sendStreamFrame(frames::buildDeviceFrame(DeviceMessage::PedestrianData, bytesOf(record)), true);
        break;
    }
    case SimOptions::Stream::Off:
        break;
    }
}

AhrsData ModuleSimulator::calibrated(AhrsData d) const {
    // The slowly turning module's sensor errors are what its start-up entries cancel, so its stream
    // is the motion itself until the entries change; at rest they are the options'.
    const bool atRest = m_options.atRest();
    // With ignoreCalibration the defaults are applied, so table changes never reach the stream.
    const ParameterTable& applied = m_options.ignoreCalibration ? m_defaults : m_table;
    const auto correct = [&](float& value, double sensorError, int entry) {
        // At rest the options' sensor error applies. In motion the default entry stands for the
        // error, so with the default table applied the value passes unchanged.
        const double error = atRest ? sensorError : double(m_defaults.value(entry));
        // Example: an error of 0.02 against an applied entry of 0.02 adds nothing, while against
        // an entry of 0 the stream carries the full 0.02.
        value = float(double(value) + (error - double(applied.value(entry))));
    };
    float* gyro[3] = {&d.gyroX, &d.gyroY, &d.gyroZ};
    float* acc[3] = {&d.accX, &d.accY, &d.accZ};
    for (int axis = 0; axis < 3; ++axis) {
        correct(*gyro[axis], m_options.gyroBias[size_t(axis)], CalibrationEntry::kGyroBiasX + axis);
        correct(*acc[axis], m_options.accBias[size_t(axis)], CalibrationEntry::kAccelBiasX + axis);
    }
    // The bench plate's tilt is in the attitude already.
    correct(d.roll, 0, CalibrationEntry::kMountRoll);
    correct(d.pitch, 0, CalibrationEntry::kMountPitch);
    return d;
}

void ModuleSimulator::publishCalibration() {
    // The calibration frame goes through the stream path, so it can be dropped or corrupted, is
    // logged, and is also tunnelled on CAN.
    sendStreamFrame(calibrationFrame(), true);
}
