// The module simulator on the virtual CAN bus, checked with the program's own frame
// parser and CAN data decoding: version through the tunnel, the measurement stream as
// data messages, and a simulator that outlives the process hosting the bus.
// ctest: can-bus

#include "core/candata.h"
#include "core/frames.h"
#include "core/protocolids.h"
#include "modulesimulator.h"
#include "simcommandline.h"
#include "support/framecollector.h"
#include "support/simulatorprocess.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QtEndian>
#include <QtTest>
#include <cstring>
#include <memory>

namespace {

// Shared bound in milliseconds for every polling loop and QTRY wait in this file, so a bus or
// simulator that never comes up fails a test after 10 s instead of hanging it.
constexpr int kTimeoutMs = 10000;

// A bus of this test's own on a free port (the plugin's tcp://host:port/canN form), so that
// other programs on the machine using the default bus neither disturb nor see it.
quint16 busPort() {
    // The static lambda runs once per process, so every call to busInterface names the same port.
    // The probe server binds port 0 to get a free port from the system, then closes when it leaves
    // scope, which leaves the port free for the first bus host to claim.
    static const quint16 port = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }();
    return port;
}

QString busInterface(int channel = 0) {
    return QStringLiteral("tcp://127.0.0.1:%1/can%2").arg(busPort()).arg(channel);
}

// The host's end of the bus: sends frames cut into pieces on its transmit id, reassembles
// the tunnel (id 200) and decodes the data messages.
class CanHost : public QObject {
public:
    // Creates a virtualcan device on the given interface and connects it. It then polls every 10
    // ms until the device reports ConnectedState or kTimeoutMs passes, and returns false if either
    // step fails.
    bool open(const QString& interfaceName) {
        device.reset(QCanBus::instance()->createDevice("virtualcan", interfaceName));
        if (!device || !device->connectDevice())
            return false;
        // The read handler is connected before the wait, so frames that arrive while the device is
        // still coming up are not lost.
        connect(device.get(), &QCanBusDevice::framesReceived, this, &CanHost::read);
        QElapsedTimer clock;
        clock.start();
        while (device->state() != QCanBusDevice::ConnectedState && clock.elapsed() < kTimeoutMs)
            QTest::qWait(10);
        return device->state() == QCanBusDevice::ConnectedState;
    }

    void send(const QByteArray& frame, quint32 hostId) {
        // Sends the frame's pieces in the order cutForCan returns them, each as an extended-format
        // frame on the given id, so the receiver can reassemble them in sequence.
        for (const QByteArray& piece : frames::cutForCan(frame)) {
            QCanBusFrame canFrame(hostId, piece);
            canFrame.setExtendedFrameFormat(true);
            device->writeFrame(canFrame);
        }
    }

    // Asks again every 200 ms, as the host's version query does, until the answer is in.
    bool request(const QByteArray& frame, quint32 hostId, quint16 answerId) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kTimeoutMs) {
            send(frame, hostId);
            QTest::qWait(200);
            // The check comes after the 200 ms wait, so an answer to any earlier send counts. The
            // loop stops at the first answer; otherwise it resends until kTimeoutMs.
            if (tunnel.find(answerId) >= 0)
                return true;
        }
        return false;
    }

    // Owned here; open replaces it on each call.
    std::unique_ptr<QCanBusDevice> device;
    // Gets only the payloads of frames on frames::kTunnelCanId. read hands every other id to the
    // assembler.
    FrameCollector tunnel;
    CanDataAssembler assembler;
    // Parallel to indexes: records[i] was completed together with indexes[i].
    QVector<AhrsData> records;
    QVector<quint16> indexes;
    // Every non-tunnel id seen, including ids whose messages never completed a record. The test
    // compares it for exact equality with the expected set.
    QSet<quint32> dataIds;

private:
    // Drains every available frame on each framesReceived. Tunnel frames feed the collector. Other
    // frames become a TPCANMsg: MSGTYPE is 2 for extended format and 0 otherwise, and LEN is
    // capped at 8 bytes. Only an Outcome::Completed result adds a record and its index.
    void read() {
        while (device->framesAvailable()) {
            const QCanBusFrame frame = device->readFrame();
            if (frame.frameId() == frames::kTunnelCanId) {
                tunnel.feed(frame.payload());
                continue;
            }
            TPCANMsg message;
            message.ID = frame.frameId();
            message.MSGTYPE = frame.hasExtendedFrameFormat() ? 2 : 0;
            message.LEN = quint8(qMin(frame.payload().size(), 8));
            std::memcpy(message.DATA, frame.payload().constData(), message.LEN);
            dataIds.insert(message.ID);
            const CanDataAssembler::Result result = assembler.take(message);
            if (result.outcome == CanDataAssembler::Outcome::Completed) {
                records.append(assembler.record());
                indexes.append(result.index);
            }
        }
    }
};

// The bus options come first and the caller's arguments are appended. A later --can-interface in
// the arguments could therefore still be parsed after them. Returns nullptr if parsing fails, if
// startCan fails, or if the CAN link is not connected within kTimeoutMs.
std::unique_ptr<ModuleSimulator> startInProcess(const QStringList& arguments) {
    SimCommandLine commandLine;
    if (!commandLine.parse(QStringList{"module-sim", "--can", "--can-interface", busInterface()} + arguments))
        return nullptr;
    auto simulator = std::make_unique<ModuleSimulator>(commandLine.options());
    QString error;
    if (!simulator->startCan(&error))
        return nullptr;
    QElapsedTimer clock;
    clock.start();
    while (!simulator->isCanConnected() && clock.elapsed() < kTimeoutMs)
        QTest::qWait(10);
    return simulator->isCanConnected() ? std::move(simulator) : nullptr;
}

// True when something already listens on the bus port. Failing to bind it is taken as the sign
// that a bus host is there.
bool busHosted() {
    QTcpServer probe;
    return !probe.listen(QHostAddress::LocalHost, busPort());
}

} // namespace

class TestModuleSimCan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outlivesTheBusHost();
    void versionOverCan_data();
    void versionOverCan();
    void measurementMessages_data();
    void measurementMessages();
};

// First, while this process does not host the bus yet: the first simulator hosts it and
// leaves; the second one must join again and answer.
void TestModuleSimCan::outlivesTheBusHost() {
    // The port must be free before any simulator starts, so that the first process becomes the bus
    // host.
    QVERIFY(!busHosted());
    const QStringList bus{"--can", "--can-interface", busInterface(), "--no-stream"};
    // Held in a unique_ptr so that it can be terminated and destroyed while the survivor keeps
    // running.
    auto host = std::make_unique<SimulatorProcess>(bus + QStringList{"--can-id", "301"});
    QVERIFY(host->start());
    QVERIFY(busHosted());
    SimulatorProcess survivor(bus + QStringList{"--can-id", "302"});
    QVERIFY(survivor.start());
    // After terminate and reset, only the process with id 302 is left on the bus.
    QVERIFY(host->terminate());
    host.reset();

    CanHost client;
    QVERIFY(client.open(busInterface()));
    // Sent on 302, the survivor's id, so only the survivor answers. The answer is awaited in the
    // tunnel as DeviceMessage::Version.
    QVERIFY(client.request(frames::buildLongCommand(Command::Version, 0, 0, 0, 0, 0, 0), 302,
                           DeviceMessage::Version));
    QCOMPARE(client.tunnel.crcErrors(), 0);
}

void TestModuleSimCan::versionOverCan_data() {
    QTest::addColumn<bool>("inProcess");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<quint32>("hostId");
    // The in-process row uses the default channel 0 and host id 100. In the second row, the
    // --can-id 291 argument is the decimal form of 0x123 (1·256 + 2·16 + 3 = 291), so the host
    // sends on the id the simulator was given.
    QTest::newRow("in process, streaming, host id 100") << true << QStringList{} << 100u;
    QTest::newRow("process, channel 1, host id 0x123")
        << false << QStringList{"--can-interface", busInterface(1), "--can-id", "291"} << 0x123u;
}

void TestModuleSimCan::versionOverCan() {
    QFETCH(bool, inProcess);
    QFETCH(QStringList, arguments);
    QFETCH(quint32, hostId);
    const QStringList identity{"--firmware", "4242", "--serial-number", "00112233445566778899aabb"};
    std::unique_ptr<ModuleSimulator> simulator;
    std::unique_ptr<SimulatorProcess> process;
    QString interfaceName = busInterface();
    if (inProcess) {
        simulator = startInProcess(arguments + identity);
        QVERIFY(simulator);
    } else {
        process = std::make_unique<SimulatorProcess>(QStringList{"--can"} + arguments + identity);
        QVERIFY(process->start());
        // The client opens whatever interface the process reports, not the default channel 0.
        interfaceName = process->canInterface();
    }
    CanHost client;
    QVERIFY(client.open(interfaceName));
    QVERIFY(client.request(frames::buildLongCommand(Command::Version, 0, 0, 0, 0, 0, 0), hostId,
                           DeviceMessage::Version));

    // request returned true, so find locates the Version frame here. The firmware value is read as
    // a little-endian quint32 at offset 0. The serial number is the 12 bytes from offset 10, whose
    // hex must equal the --serial-number argument.
    const QByteArray payload = client.tunnel.frames()[client.tunnel.find(DeviceMessage::Version)].payload;
    QCOMPARE(payload.size(), 78);
    QCOMPARE(qFromLittleEndian<quint32>(payload.constData()), 4242u);
    QCOMPARE(payload.mid(10, 12).toHex(), QByteArray("00112233445566778899aabb"));
    QCOMPARE(client.tunnel.crcErrors(), 0);
}

void TestModuleSimCan::measurementMessages_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QSet<quint32>>("messageIds");
    // Without --can-raw the data arrives on ids 101 to 105. With it, the data arrives on 370, 374
    // and 378.
    QTest::newRow("float set") << QStringList{} << QSet<quint32>{101, 102, 103, 104, 105};
    QTest::newRow("raw set") << QStringList{"--can-raw"} << QSet<quint32>{370, 374, 378};
}

void TestModuleSimCan::measurementMessages() {
    QFETCH(QStringList, arguments);
    QFETCH(QSet<quint32>, messageIds);
    auto simulator = startInProcess(QStringList{"--rate", "200"} + arguments);
    QVERIFY(simulator);
    CanHost client;
    QVERIFY(client.open(busInterface()));
    // Waits for 100 completed records at the 200 Hz rate set above.
    QTRY_VERIFY_WITH_TIMEOUT(client.records.size() >= 100, kTimeoutMs);

    // Exact set equality: a missing id or any extra id fails the test.
    QCOMPARE(client.dataIds, messageIds);
    // This test sends no command, so no tunnel traffic is expected.
    QVERIFY(client.tunnel.frames().isEmpty());
    // 105 is in the float set only, so it tells the two rows apart.
    const bool floatSet = messageIds.contains(105);
    for (int i = 0; i < client.records.size(); ++i) {
        const AhrsData& record = client.records[i];
        QVERIFY(qAbs(record.accZ - 1.0f) < 0.05f);
        QVERIFY(qAbs(record.gyroZ - 10.0f) < 0.05f); // the slow turn about z
        if (floatSet) {
            QVERIFY(qAbs(record.Temperature - 25.0f) < 1.0f);
            // The difference is taken as quint16, so a wrap still counts as a step of 1. For
            // example, index 65535 followed by 0 gives quint16(0 − 65535) = 1.
            if (i > 0)
                QCOMPARE(quint16(client.indexes[i] - client.indexes[i - 1]), quint16(1));
        } else {
            // Records from the raw set each report index 1.
            QCOMPARE(client.indexes[i], quint16(1));
        }
    }
}

QTEST_GUILESS_MAIN(TestModuleSimCan)
#include "tst_modulesimcan.moc"
