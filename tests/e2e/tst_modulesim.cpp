// The module simulator over its pseudo-terminal, checked with the program's own frame
// parser: stream, version, parameters, parameter table, stream modes, faults and the
// process's life cycle.

#include "core/boardcode.h"
#include "core/crc.h"
#include "core/firmwareinfo.h"
#include "core/frames.h"
#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "modulesimulator.h"
#include "simcommandline.h"
#include "support/ptyhost.h"
#include "support/simulatorprocess.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <memory>

namespace {

// Upper bound for every wait in this file; the QTRY macros and the polling loops return as soon as
// their condition holds, so a passing run rarely waits this long.
constexpr int kTimeoutMs = 10000;

// Builds a long command that fills only the first float parameter and the third integer parameter
// and zeroes the rest; most module commands here carry a value in p1 and an index in p3.
QByteArray command(quint16 id, float p1 = 0, quint32 p3 = 0) {
    return frames::buildLongCommand(id, p1, 0, p3, 0, 0, 0);
}

QByteArray tableEntryCommand(quint32 index, quint32 bits) {
    // The raw 32-bit pattern is copied into a float, not converted, so it travels unchanged in the
    // float slot; tableEntryCommand(126, 0) therefore sends all-zero bits for entry 126.
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return command(Command::WriteTableEntry, value, index);
}

// One decoded acknowledge: the command id it answers and its result field, which is a parameter or
// table index for indexed commands and an AckResult value for the others.
struct Ack {
    quint16 id;
    quint16 result;
};

// Rebuilt from the whole collector on every call, so repeated calls inside QTRY loops see frames
// that arrived meanwhile; the list keeps arrival order.
QVector<Ack> acks(const FrameCollector& collector) {
    QVector<Ack> list;
    for (const FrameCollector::Frame& frame : collector.frames()) {
        // Payloads shorter than four bytes are skipped rather than read past their end; bytes 0-1
        // hold the acknowledged id and bytes 2-3 the result, both little-endian.
        if (frame.id == DeviceMessage::Ack && frame.payload.size() >= 4)
            list.append({qFromLittleEndian<quint16>(frame.payload.constData()),
                         qFromLittleEndian<quint16>(frame.payload.constData() + 2)});
    }
    return list;
}

// True if any acknowledge so far matches both fields, wherever it sits in the collected frames.
bool hasAck(const FrameCollector& collector, quint16 id, quint16 result) {
    for (const Ack& ack : acks(collector)) {
        if (ack.id == id && ack.result == result)
            return true;
    }
    // Also reached when the collector is empty, for example right after frames.clear().
    return false;
}

// One table or parameter entry: its index and the 32-bit pattern of its float value.
struct Parameter {
    quint32 index;
    quint32 bits;
};

// A Parameter frame carries the value bits at offset 0 and the index at offset 8, so at least 12
// bytes are required; shorter frames are skipped.
QVector<Parameter> parameters(const FrameCollector& collector) {
    QVector<Parameter> list;
    for (const FrameCollector::Frame& frame : collector.frames()) {
        if (frame.id == DeviceMessage::Parameter && frame.payload.size() >= 12)
            list.append({qFromLittleEndian<quint32>(frame.payload.constData() + 8),
                         qFromLittleEndian<quint32>(frame.payload.constData())});
    }
    return list;
}

// What the host checks: the CRC of entries 0..125 against the pattern of entry 126.
bool tableCrcMatches(const QVector<Parameter>& table) {
    // Entries 0..125 packed little-endian make 126 × 4 = 504 bytes, and the CRC runs over them
    // with a seed of 1. The table needs at least 127 entries, so callers compare its size to 127
    // first.
    quint8 bytes[126 * 4];
    for (int i = 0; i < 126; ++i)
        qToLittleEndian(table[i].bits, bytes + 4 * i);
    return crc32Update(1, bytes, sizeof bytes) == table[126].bits;
}

// An in-process simulator configured by command-line arguments, and the host's end of
// its pseudo-terminal.
struct Bench {
    // Declared before host, so it is destroyed after it; the host's end closes before the
    // simulator's end of the pseudo-terminal goes away.
    std::unique_ptr<ModuleSimulator> simulator;
    PtyHost host;

    // Options go through the simulator's own command-line parser, with "module-sim" as the program
    // name and --serial always added. A refused option makes start return false before any
    // simulator exists.
    bool start(QStringList arguments, quint32 hostBaud = 0) {
        SimCommandLine commandLine;
        if (!commandLine.parse(QStringList{"module-sim", "--serial"} + arguments))
            return false;
        // The simulator runs in this process, so tests can read its state directly, as
        // restoreDefaults and tableWrite do with parameters().
        simulator = std::make_unique<ModuleSimulator>(commandLine.options());
        QString error;
        const QString path = simulator->startSerial(&error);
        // An empty path means startSerial failed, and its error text is not reported; hostBaud is
        // passed to the host's open unchanged.
        return !path.isEmpty() && host.open(path, hostBaud);
    }
};

// Reads the table as the host does: command 30000, one acknowledge frame per entry.
QVector<Parameter> readTable(Bench& bench) {
    // Cleared so that only answers to this read are counted, and not stream frames or earlier
    // replies.
    bench.host.frames.clear();
    bench.host.write(command(Command::ReadTable));
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms until 127 entries have come or the timeout ends; on timeout the table
    // comes back short, which callers catch when they compare its size to 127.
    while (parameters(bench.host.frames).size() < 127 && clock.elapsed() < kTimeoutMs)
        QTest::qWait(20);
    // Capped at 127 in case further Parameter frames arrive during the wait.
    const QVector<Parameter> table = parameters(bench.host.frames).mid(0, 127);
    // Every received entry is acknowledged back to the module, in the order it arrived, as the
    // host does after a table read.
    for (const Parameter& entry : table)
        bench.host.write(frames::buildAck(Command::Ack, Command::WriteTableEntry, quint16(entry.index)));
    return table;
}

} // namespace

// Each slot builds its own Bench or SimulatorProcess, so no simulator or pseudo-terminal is shared
// between tests; every _data slot supplies the rows for the slot of the same name.
class TestModuleSim : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void calibrationOptionsRefused_data();
    void calibrationOptionsRefused();
    void streamRate_data();
    void streamRate();
    void hostOnAnotherLineRate_data();
    void hostOnAnotherLineRate();
    void versionMessage();
    void firmwareInformation();
    void acknowledgedCommands_data();
    void acknowledgedCommands();
    void setThenGetParameter();
    void restoreDefaults();
    void tableRead_data();
    void tableRead();
    void tableWrite_data();
    void tableWrite();
    void streamModes_data();
    void streamModes();
    void withheldAcknowledge();
    void lossyLine_data();
    void lossyLine();
    void sentLogTellsWhatBecameOfEachFrame();
    void unplugClosesTheDevice();
    void stopsOnSignal_data();
    void stopsOnSignal();
};

// Each row gives the options, the frame rate expected at the host and whether consecutive frames
// must be exactly one sample apart.
void TestModuleSim::streamRate_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<double>("framesPerSecond");
    QTest::addColumn<bool>("everySample");
    QTest::newRow("1000 Hz, unpaced") << QStringList{"--rate", "1000"} << 1000.0 << true;
    // 230400 bit/s carry 23040 bytes a second, 54 bytes a frame: the rest is dropped whole.
    QTest::newRow("1000 Hz on a 230400 baud line")
        << QStringList{"--rate", "1000", "--baud", "230400"} << 23040.0 / 54 << false;
}

// Runs the simulator as a separate process, so its pacing does not share an event loop with the
// host's reader.
void TestModuleSim::streamRate() {
    QFETCH(QStringList, arguments);
    QFETCH(double, framesPerSecond);
    QFETCH(bool, everySample);
    SimulatorProcess simulator(QStringList{"--serial"} + arguments);
    QVERIFY(simulator.start());
    PtyHost host;
    QVERIFY(host.open(simulator.serialPath()));
    QTRY_VERIFY_WITH_TIMEOUT(host.frames.count(DeviceMessage::AhrsData) > 0, kTimeoutMs);

    // Counted over 2 s once the stream has settled: the 5 % bound still leaves room for a
    // tenth of a second of the module's stream held up at the window's start and caught up in it.
    QTest::qWait(300);
    // Baseline taken after a 300 ms settle, so the first burst after the stream starts stays out
    // of the count.
    const int before = host.frames.count(DeviceMessage::AhrsData);
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(2000);
    const int received = host.frames.count(DeviceMessage::AhrsData) - before;
    // Frames per second from the elapsed milliseconds: 2000 frames over 2000 ms give 1000. The
    // bound is ±5 %, so 950..1050 for the first row and about 405..448 for the 426.7 of the
    // second.
    const double measured = received * 1000.0 / double(clock.elapsed());

    // Dropping at 230400 baud must drop whole frames; a partly sent frame would show up here as a
    // CRC error.
    QCOMPARE(host.frames.crcErrors(), 0);
    QVERIFY2(qAbs(measured - framesPerSecond) <= 0.05 * framesPerSecond,
             qPrintable(QString("%1 frames a second").arg(measured)));
    // Walks every frame received since the host opened, not only those in the counting window;
    // each one must be a 44-byte AHRS record.
    quint32 previous = 0;
    int checked = 0;
    for (const FrameCollector::Frame& frame : host.frames.frames()) {
        QCOMPARE(frame.payload.size(), 44);
        const AhrsData record = recordFromBytes<AhrsData>(
            reinterpret_cast<const quint8*>(frame.payload.constData()), quint32(frame.payload.size()));
        // The simulator reports accZ near 1 and a temperature near 25 while resting.
        QVERIFY(qAbs(record.accZ - 1.0f) < 0.05f);
        QVERIFY(qAbs(record.Temperature - 25.0f) < 1.0f);
        // The first frame has no predecessor, so it only sets previous.
        if (checked++ > 0) {
            // At 1000 Hz the timestamps step by exactly 1000 µs. On the slow line, dropped samples
            // leave gaps that are still whole multiples of 1000.
            if (everySample)
                QCOMPARE(record.time_us - previous, 1000u);
            else
                QVERIFY(record.time_us > previous && (record.time_us - previous) % 1000 == 0);
        }
        previous = record.time_us;
    }
}

// Checks whether the simulator's line rate and the host's rate must match, and that without --baud
// any host rate is accepted.
void TestModuleSim::hostOnAnotherLineRate_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<quint32>("hostBaud");
    QTest::addColumn<bool>("understood");
    QTest::newRow("module at 115200, host at 115200") << QStringList{"--baud", "115200"} << 115200u << true;
    QTest::newRow("module at 115200, host at 9600") << QStringList{"--baud", "115200"} << 9600u << false;
    QTest::newRow("no line rate, host at 9600") << QStringList{} << 9600u << true;
}

// With --no-stream nothing flows until SetMode 1 starts the AHRS stream, so each frame seen is an
// answer to these two writes.
void TestModuleSim::hostOnAnotherLineRate() {
    QFETCH(QStringList, arguments);
    QFETCH(quint32, hostBaud);
    QFETCH(bool, understood);
    Bench bench;
    QVERIFY(bench.start(QStringList{"--no-stream"} + arguments, hostBaud));
    QVERIFY(bench.host.write(command(Command::Version)));
    QVERIFY(bench.host.write(command(Command::SetMode, 1)));
    // Both the version reply and more than ten AHRS frames must come when the rates match.
    if (understood) {
        QTRY_VERIFY_WITH_TIMEOUT(bench.host.frames.find(DeviceMessage::Version) >= 0 &&
                                     bench.host.frames.count(DeviceMessage::AhrsData) > 10,
                                 kTimeoutMs);
    } else {
        // With mismatched rates the host must receive no bytes at all in a second, not merely no
        // parseable frames.
        QTest::qWait(1000);
        QCOMPARE(bench.host.bytesReceived, quint64(0));
    }
}

// Every field gets a distinct value, so a misplaced offset in the 78-byte version payload shows up
// as a wrong value.
void TestModuleSim::versionMessage() {
    Bench bench;
    QVERIFY(bench.start({"--no-stream", "--firmware", "20240115", "--hardware", "7", "--board", "613",
                         "--board-code", "ABCD", "--serial-number", "a1b2c3d4e5f60718293a4b5c", "--slave",
                         "--config-fault", "3", "--calib-fault", "250"}));
    QVERIFY(bench.host.write(command(Command::Version)));
    QTRY_VERIFY_WITH_TIMEOUT(bench.host.frames.find(DeviceMessage::Version) >= 0, kTimeoutMs);

    // The first Version frame is the one read, since find returns its position in the collector.
    const QByteArray payload =
        bench.host.frames.frames()[bench.host.frames.find(DeviceMessage::Version)].payload;
    QCOMPARE(payload.size(), 78);
    const auto* p = reinterpret_cast<const quint8*>(payload.constData());
    // Layout checked here: firmware u32 at 0, hardware u32 at 4, board u16 at 8, 12 serial-number
    // bytes at 10, board code u32 at 22, then single bytes at 30, 32 and 33.
    QCOMPARE(qFromLittleEndian<quint32>(p), 20240115u);
    QCOMPARE(qFromLittleEndian<quint32>(p + 4), 7u);
    QCOMPARE(qFromLittleEndian<quint16>(p + 8), quint16(613));
    QCOMPARE(payload.mid(10, 12).toHex(), QByteArray("a1b2c3d4e5f60718293a4b5c"));
    QCOMPARE(boardCodeText(qFromLittleEndian<quint32>(p + 22)), QString("ABCD"));
    // With --slave given, byte 30 is 0; bytes 32 and 33 echo --config-fault 3 and --calib-fault
    // 250.
    QCOMPARE(int(p[30]), 0);
    QCOMPARE(int(p[32]), 3);
    QCOMPARE(int(p[33]), 250);
}

// The module is put into command mode first; the firmware request then carries six distinct
// parameter values.
void TestModuleSim::firmwareInformation() {
    Bench bench;
    QVERIFY(bench.start({"--no-stream", "--firmware", "1234", "--board-code", "WXYZ"}));
    QVERIFY(bench.host.write(
        frames::buildLongCommand(Command::SetMode, StreamMode::CommandMode, 0, 4660, 43981, 100, 200)));
    QVERIFY(bench.host.write(frames::buildLongCommand(Command::FirmwareInfo, 100, 200, 300, 400, 500, 600)));
    QTRY_VERIFY_WITH_TIMEOUT(bench.host.frames.find(DeviceMessage::FirmwareInfo) >= 0, kTimeoutMs);

    const QByteArray payload =
        bench.host.frames.frames()[bench.host.frames.find(DeviceMessage::FirmwareInfo)].payload;
    // Only the first 214 bytes are decoded into the record; a longer payload is accepted.
    QVERIFY(payload.size() >= 214);
    const auto info =
        recordFromBytes<FirmwareInfoPayload>(reinterpret_cast<const quint8*>(payload.constData()), 214);
    const QStringList lines = firmwareInfoText(info).split('\n');
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], QString("1234"));
    QCOMPARE(lines[2], QString("WXYZ"));
    QVERIFY(!lines[5].isEmpty());
}

// Each row pairs one command with the id and result of the first acknowledge expected; indexed
// commands echo the index (31, 4, 126), the others return an AckResult code.
void TestModuleSim::acknowledgedCommands_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<quint16>("ackedId");
    QTest::addColumn<quint16>("result");
    QTest::newRow("store to flash") << command(Command::StoreParams) << quint16(Command::StoreParams)
                                    << quint16(AckResult::ParamsStored);
    QTest::newRow("get parameter 31")
        << command(Command::GetParameter, 0, 31) << quint16(Command::GetParameter) << quint16(31);
    QTest::newRow("set parameter 4") << command(Command::SetParameter, 102, 4)
                                     << quint16(Command::SetParameter) << quint16(4);
    QTest::newRow("write table entry 126")
        << command(Command::WriteTableEntry, 0, 126) << quint16(Command::WriteTableEntry) << quint16(126);
    QTest::newRow("store table") << command(Command::StoreTable) << quint16(Command::StoreTable)
                                 << quint16(AckResult::TableStored);
    QTest::newRow("verify unchanged table") << command(Command::VerifyTable) << quint16(Command::VerifyTable)
                                            << quint16(AckResult::TableVerified);
}

// --no-stream keeps stream frames off the line, so the first acknowledge is the answer to this one
// request.
void TestModuleSim::acknowledgedCommands() {
    QFETCH(QByteArray, request);
    QFETCH(quint16, ackedId);
    QFETCH(quint16, result);
    Bench bench;
    QVERIFY(bench.start({"--no-stream"}));
    QVERIFY(bench.host.write(request));
    QTRY_VERIFY_WITH_TIMEOUT(!acks(bench.host.frames).isEmpty(), kTimeoutMs);
    QCOMPARE(acks(bench.host.frames).first().id, ackedId);
    QCOMPARE(acks(bench.host.frames).first().result, result);
}

// Streaming stays on here, so the reply has to be picked out of AHRS frames.
void TestModuleSim::setThenGetParameter() {
    Bench bench;
    QVERIFY(bench.start({}));
    QVERIFY(bench.host.write(command(Command::SetParameter, 400, 21)));
    QTRY_VERIFY_WITH_TIMEOUT(hasAck(bench.host.frames, 14, 21), kTimeoutMs);
    // Cleared so the Ack found below belongs to the get and not to the earlier set.
    bench.host.frames.clear();
    QVERIFY(bench.host.write(command(Command::GetParameter, 0, 21)));
    QTRY_VERIFY_WITH_TIMEOUT(bench.host.frames.find(DeviceMessage::Parameter) >= 0, kTimeoutMs);

    // The acknowledge comes first, then the value.
    const int ack = bench.host.frames.find(DeviceMessage::Ack);
    // The acknowledge must come before the Parameter frame carrying the value.
    QVERIFY(ack >= 0 && ack < bench.host.frames.find(DeviceMessage::Parameter));
    const QVector<Parameter> values = parameters(bench.host.frames);
    QCOMPARE(values.first().index, 21u);
    float value;
    // The value bits are reinterpreted as a float, so 400 must come back exactly.
    std::memcpy(&value, &values.first().bits, sizeof value);
    QCOMPARE(value, 400.0f);

    // The module keeps its table consistent after a single change.
    const QVector<Parameter> table = readTable(bench);
    // After a single change the module has updated the table's CRC entry as well, so a full read
    // still checks out.
    QCOMPARE(table.size(), 127);
    QVERIFY(tableCrcMatches(table));
}

// Changes parameter 21 and writes entry 126 as zero bits, so both the parameter and the table
// differ from their defaults before the restore.
void TestModuleSim::restoreDefaults() {
    Bench bench;
    QVERIFY(bench.start({"--rate", "50"}));
    QVERIFY(bench.host.write(command(Command::SetParameter, 400, 21)));
    QVERIFY(bench.host.write(tableEntryCommand(126, 0)));
    // Waiting for the entry-126 acknowledge makes sure both writes were handled before the
    // module's state is read.
    QTRY_VERIFY_WITH_TIMEOUT(hasAck(bench.host.frames, Command::WriteTableEntry, 126), kTimeoutMs);
    QCOMPARE(bench.simulator->parameters().value(21), 400.0f);

    // The host sends it twice without waiting for an answer.
    QVERIFY(bench.host.write(command(Command::Command15) + command(Command::Command15)));
    // Parameter 21 goes back to 50 after the two back-to-back requests, read from the in-process
    // simulator.
    QTRY_COMPARE_WITH_TIMEOUT(bench.simulator->parameters().value(21), 50.0f, kTimeoutMs);
    const QVector<Parameter> table = readTable(bench);
    QCOMPARE(table.size(), 127);
    // The restored table must carry a matching CRC even though entry 126 was overwritten before
    // the restore.
    QVERIFY(tableCrcMatches(table));
}

// The first row reads the table while AHRS frames stream at 1000 Hz alongside it; the second asks
// the simulator for a wrong CRC.
void TestModuleSim::tableRead_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("crcMatches");
    QTest::newRow("sound table, streaming at 1000 Hz") << QStringList{"--rate", "1000"} << true;
    QTest::newRow("wrong table CRC") << QStringList{"--bad-table-crc"} << false;
}

void TestModuleSim::tableRead() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, crcMatches);
    Bench bench;
    QVERIFY(bench.start(arguments));
    const QVector<Parameter> table = readTable(bench);
    QCOMPARE(table.size(), 127);
    // The entries must arrive in index order, 0 through 126.
    for (int i = 0; i < table.size(); ++i)
        QCOMPARE(table[i].index, quint32(i));
    QCOMPARE(tableCrcMatches(table), crcMatches);
    // No frame may be damaged while the table answers share the line with the stream.
    QCOMPARE(bench.host.frames.crcErrors(), 0);
}

void TestModuleSim::tableWrite_data() {
    QTest::addColumn<bool>("sendCorrectCrc");
    QTest::newRow("one entry changed, CRC updated") << true;
    QTest::newRow("one entry changed, old CRC") << false;
}

// Reads the table, changes entry 17 to 2.5 and writes all 127 entries back, with or without an
// updated CRC in entry 126.
void TestModuleSim::tableWrite() {
    QFETCH(bool, sendCorrectCrc);
    Bench bench;
    QVERIFY(bench.start({"--no-stream"}));
    QVector<Parameter> table = readTable(bench);
    QCOMPARE(table.size(), 127);
    QVERIFY(tableCrcMatches(table));

    const float changed = 2.5f;
    std::memcpy(&table[17].bits, &changed, sizeof changed);
    // The same computation as tableCrcMatches: a seed of 1 over entries 0..125, stored as the bits
    // of entry 126.
    if (sendCorrectCrc) {
        quint8 bytes[126 * 4];
        for (int i = 0; i < 126; ++i)
            qToLittleEndian(table[i].bits, bytes + 4 * i);
        table[126].bits = crc32Update(1, bytes, sizeof bytes);
    }
    // With --no-stream and the frames cleared, the acknowledges counted below are only those for
    // the 127 writes.
    bench.host.frames.clear();
    for (const Parameter& entry : table)
        QVERIFY(bench.host.write(tableEntryCommand(entry.index, entry.bits)));
    QTRY_VERIFY_WITH_TIMEOUT(acks(bench.host.frames).size() == 127, kTimeoutMs);
    // The acknowledges come in write order, each carrying the index of its entry, so the i-th must
    // carry i.
    for (int i = 0; i < 127; ++i)
        QCOMPARE(acks(bench.host.frames)[i].result, quint16(i));
    // The entry is stored even when its CRC is stale; only the verify step tells the two cases
    // apart.
    QCOMPARE(bench.simulator->parameters().value(17), changed);

    QVERIFY(bench.host.write(command(Command::VerifyTable)));
    // The store acknowledge is awaited. Verify is sent first, so its answer, if any, is expected
    // to have arrived before the store acknowledge.
    QVERIFY(bench.host.write(command(Command::StoreTable)));
    QTRY_VERIFY_WITH_TIMEOUT(hasAck(bench.host.frames, Command::StoreTable, AckResult::TableStored),
                             kTimeoutMs);
    // Verify is acknowledged only when entry 126 matches the table's CRC.
    QCOMPARE(hasAck(bench.host.frames, Command::VerifyTable, AckResult::TableVerified), sendCorrectCrc);
}

// Each row maps a SetMode value to the message id and the payload size of the stream it starts.
void TestModuleSim::streamModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<quint16>("messageId");
    QTest::addColumn<int>("payloadSize");
    QTest::newRow("AHRS") << 1 << quint16(2) << 44;
    QTest::newRow("33-unit array") << 2 << quint16(1) << 932;
    QTest::newRow("pedestrian") << 8 << quint16(34) << 51;
}

void TestModuleSim::streamModes() {
    QFETCH(int, mode);
    QFETCH(quint16, messageId);
    QFETCH(int, payloadSize);
    Bench bench;
    // At 200 Hz the 100 frames awaited below take about half a second.
    QVERIFY(bench.start({"--no-stream", "--rate", "200"}));
    QVERIFY(
        bench.host.write(frames::buildLongCommand(Command::SetMode, float(mode), 0, 4660, 43981, 100, 200)));
    QTRY_VERIFY_WITH_TIMEOUT(bench.host.frames.count(messageId) >= 100, kTimeoutMs);
    // Once the mode is set, every collected frame must belong to that mode's stream.
    QCOMPARE(bench.host.frames.frames().size(), bench.host.frames.count(messageId));
    for (const FrameCollector::Frame& frame : bench.host.frames.frames())
        QCOMPARE(frame.payload.size(), payloadSize);

    // From the 33-unit array only the last frame is decoded, and every unit must read accZ near 1
    // and a temperature near 25.
    if (messageId == 1) {
        const QByteArray& payload = bench.host.frames.frames().last().payload;
        const auto array =
            recordFromBytes<AhrsArrayData>(reinterpret_cast<const quint8*>(payload.constData()), 932);
        for (const ArrayImuUnit& unit : array.units)
            QVERIFY(qAbs(unit.accZ - 1.0f) < 0.05f && qAbs(unit.temperature - 25.0f) < 3.0f);
    } else if (messageId == 34) {
        // Each pedestrian step must stay within 0..10 on both axes, and the run must include both
        // standing (zupt set) and walking samples.
        bool standing = false, walking = false;
        for (const FrameCollector::Frame& frame : bench.host.frames.frames()) {
            const auto step = recordFromBytes<PeopleNavPayload>(
                reinterpret_cast<const quint8*>(frame.payload.constData()), 51);
            QVERIFY(step.pos[0] >= 0 && step.pos[0] <= 10 && step.pos[1] >= 0 && step.pos[1] <= 10);
            (step.zupt ? standing : walking) = true;
        }
        QVERIFY(standing && walking);
    }

    // Mode 100 is command mode: the stream stops.
    QVERIFY(bench.host.write(
        frames::buildLongCommand(Command::SetMode, StreamMode::CommandMode, 0, 4660, 43981, 100, 200)));
    // What was on the line arrives; then 300 ms, sixty records' time, bring nothing.
    QTest::qWait(200);
    // After a 200 ms drain the collector is cleared; at 200 Hz the following 300 ms would hold 0.3
    // × 200 = 60 records if the stream had not stopped.
    bench.host.frames.clear();
    QTest::qWait(300);
    QCOMPARE(bench.host.frames.frames().size(), 0);
}

// Option 14 is passed to --no-ack and 100 to --ack-delay; a set of parameter 25 to 1 is then
// followed by a get of the same parameter.
void TestModuleSim::withheldAcknowledge() {
    Bench bench;
    QVERIFY(bench.start({"--no-stream", "--no-ack", "14", "--ack-delay", "100"}));
    QVERIFY(bench.host.write(command(Command::SetParameter, 1, 25)));
    QVERIFY(bench.host.write(command(Command::GetParameter, 0, 25)));
    // Waits for the value, which the module sends after handling the set.
    QTRY_VERIFY_WITH_TIMEOUT(bench.host.frames.find(DeviceMessage::Parameter) >= 0, kTimeoutMs);
    // The value was stored although its acknowledge was withheld.
    QCOMPARE(acks(bench.host.frames).size(), 1);
    // Only one acknowledge arrives, and its id is 6; no acknowledge with any other id is among the
    // collected frames.
    QCOMPARE(acks(bench.host.frames).first().id, quint16(6));
    // The raw bits are compared, so the stored value must be exactly the float 1 that was sent.
    QCOMPARE(parameters(bench.host.frames).first().bits, 0x3F800000u);
}

// With every frame dropped nothing reaches the host; with every frame corrupted bytes arrive but
// no frame passes its CRC.
void TestModuleSim::lossyLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("bytesArrive");
    QTest::newRow("every frame dropped") << QStringList{"--drop", "1"} << false;
    QTest::newRow("every frame corrupted") << QStringList{"--corrupt", "1"} << true;
}

void TestModuleSim::lossyLine() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, bytesArrive);
    Bench bench;
    // The stream runs at 20 Hz, and the version reply goes through the same drop or corrupt step
    // as the stream.
    QVERIFY(bench.start(QStringList{"--rate", "20"} + arguments));
    QVERIFY(bench.host.write(command(Command::Version)));
    QTest::qWait(1000);
    // No frame may parse in either row; what tells the rows apart is whether bytes arrived and CRC
    // errors were counted.
    QCOMPARE(bench.host.frames.frames().size(), 0);
    QCOMPARE(bench.host.bytesReceived > 0, bytesArrive);
    QCOMPARE(bench.host.frames.crcErrors() > 0, bytesArrive);
}

// At 500 Hz with a tenth of the frames dropped and a tenth corrupted, each logged sample is
// matched against what the host actually received.
void TestModuleSim::sentLogTellsWhatBecameOfEachFrame() {
    QTemporaryDir dir;
    const QString logPath = dir.filePath("sent.log");
    constexpr int kRateHz = 500;
    Bench bench;
    QVERIFY(bench.start(
        {"--rate", QString::number(kRateHz), "--drop", "0.1", "--corrupt", "0.1", "--sent-log", logPath}));
    // More than 500 frames means the run lasts about a second and gives received at least one
    // entry, which first() and last() below rely on.
    QTRY_VERIFY_WITH_TIMEOUT(bench.host.frames.count(DeviceMessage::AhrsData) > 500, kTimeoutMs);
    // Destroying the simulator ends the log; the host stays open, so the 200 ms wait catches the
    // frames still in transit.
    bench.simulator.reset(); // ends the log
    QTest::qWait(200);       // what is still on the line arrives
    QVector<quint32> received;
    for (const FrameCollector::Frame& frame : bench.host.frames.frames()) {
        // The first four payload bytes are the sample's timestamp, the same value the log writes
        // first on each line.
        if (frame.id == DeviceMessage::AhrsData)
            received.append(qFromLittleEndian<quint32>(frame.payload.constData()));
    }

    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QMap<QByteArray, int> fates;
    QVector<quint32> intactWhileReceiving;
    quint64 sample = 0;
    // Each line is "timestamp id fate"; empty lines, such as the one after a trailing newline, are
    // skipped.
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        QCOMPARE(fields.size(), 3);
        // One line for every sample in turn, whatever became of it.
        const quint32 stamp = fields[0].toUInt();
        // Timestamps step by 1000000 / 500 = 2000 µs, so sample 3 must read 6000; a skipped or
        // repeated line breaks the sequence.
        QCOMPARE(stamp, quint32(sample++ * 1000000u / kRateHz));
        QCOMPARE(fields[1].toUShort(), quint16(DeviceMessage::AhrsData));
        ++fates[fields[2]];
        // Only intact samples whose timestamps fall between the first and last received frame
        // count, since samples outside that span may go out before or after the host sees them.
        if (fields[2] == "intact" && stamp >= received.first() && stamp <= received.last())
            intactWhileReceiving.append(stamp);
    }
    QVERIFY(fates.value("dropped") > 0);
    QVERIFY(fates.value("corrupted") > 0);
    // Any fate other than the four listed fails the test and prints the fate it found.
    for (const QByteArray& fate : fates.keys())
        QVERIFY2(QByteArrayList({"intact", "corrupted", "dropped", "unsent"}).contains(fate),
                 fate.constData());
    QVERIFY(bench.host.frames.crcErrors() > 0);
    // Every intact frame sent while the host listened arrived, once and in order; nothing else did.
    QCOMPARE(received, intactWhileReceiving);
}

// Runs as a separate process with --unplug-after 1: the host must be told the device was lost,
// after at least one AHRS frame.
void TestModuleSim::unplugClosesTheDevice() {
    SimulatorProcess simulator({"--serial", "--unplug-after", "1"});
    QVERIFY(simulator.start());
    PtyHost host;
    QSignalSpy lost(&host, &PtyHost::deviceLost);
    QVERIFY(host.open(simulator.serialPath()));
    QVERIFY(lost.wait(kTimeoutMs));
    QVERIFY(host.frames.count(DeviceMessage::AhrsData) > 0);
    // The pseudo-terminal's path must disappear, and the process must then exit with code 0.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(simulator.serialPath()), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(simulator.process().state(), QProcess::NotRunning, kTimeoutMs);
    QCOMPARE(simulator.process().exitCode(), 0);
}

// Each row sends one of the two signals to a streaming simulator.
void TestModuleSim::stopsOnSignal_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

// A normal exit with code 0 means the simulator caught the signal and shut down, not that the
// signal killed it.
void TestModuleSim::stopsOnSignal() {
    QFETCH(int, signalNumber);
    SimulatorProcess simulator({"--serial", "--rate", "1000"});
    QVERIFY(simulator.start());
    PtyHost host;
    QVERIFY(host.open(simulator.serialPath()));
    QTRY_VERIFY_WITH_TIMEOUT(host.frames.count(DeviceMessage::AhrsData) > 0, kTimeoutMs);
    ::kill(pid_t(simulator.process().processId()), signalNumber);
    QTRY_COMPARE_WITH_TIMEOUT(simulator.process().state(), QProcess::NotRunning, kTimeoutMs);
    QCOMPARE(simulator.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(simulator.process().exitCode(), 0);
}

// Each row is a refused option set and a fragment of the expected error text; "past upright" shows
// that an angle of 95 gets the same message as a single angle.
void TestModuleSim::calibrationOptionsRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("one angle") << QStringList{"--static", "--mount", "2"} << "--mount wants two angles";
    QTest::newRow("past upright") << QStringList{"--static", "--mount", "0,95"} << "--mount wants two angles";
    QTest::newRow("mount while turning") << QStringList{"--mount", "1,1"} << "--mount needs --static";
    QTest::newRow("bias while turning")
        << QStringList{"--acc-bias", "0,0,0.1"} << "need --static or --positions";
    QTest::newRow("no such face") << QStringList{"--positions", "1", "--faces", "+Z,+Q"}
                                  << "--faces wants faces";
    QTest::newRow("faces without positions") << QStringList{"--faces", "+Z"} << "--faces needs --positions";
}

// Only the parser is run, with no simulator started; parse must fail and its error text must
// contain the row's fragment.
void TestModuleSim::calibrationOptionsRefused() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    SimCommandLine commandLine;
    QVERIFY(!commandLine.parse(QStringList{"module-sim", "--serial"} + arguments));
    QVERIFY2(commandLine.errorText().contains(error), qPrintable(commandLine.errorText()));
}

// Runs without a GUI; QTest::qWait still drives the event loop that the hosts and the in-process
// simulators read and write through.
QTEST_GUILESS_MAIN(TestModuleSim)
#include "tst_modulesim.moc"
