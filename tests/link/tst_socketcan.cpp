// The SocketCAN layer from a network class directory of our own: which CAN interfaces it lists
// and in what state, that a channel on an interface that is down is refused before connecting,
// with the command that brings it up, and that one taken down while open says so.

#include "link/canadapter.h"
#include "link/canadapterprobe.h"
#include "link/socketcaninterfaces.h"
#include "support/netclasscandevice.h"
#include "support/netclassdir.h"

#include <QTemporaryDir>
#include <QtTest>

class TestSocketCan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void listsTheCanInterfacesWithTheirState();
    void panelsListEveryInterface();
    void aDownInterfaceIsRefusedWithTheCommand_data();
    void aDownInterfaceIsRefusedWithTheCommand();
    void anInterfaceTakenDownFailsWritesAsNetworkDown();

private:
    QTemporaryDir m_root;
};

void TestSocketCan::initTestCase() {
    QVERIFY(m_root.isValid());
    QVERIFY(addNetInterface(m_root.path(), "can0", kLinkTypeCan, kFlagsDown));
    QVERIFY(addNetInterface(m_root.path(), "can1", kLinkTypeCan, kFlagsUp));
    QVERIFY(addNetInterface(m_root.path(), "eth0", 1, 0x1003));
    QVERIFY(addNetInterface(m_root.path(), "lo", 772, 0x9));
    socketcan::setNetRoot(m_root.path());
    pcan::setPlugin("socketcan");
}

void TestSocketCan::cleanupTestCase() {
    pcan::setDeviceMaker({});
    socketcan::setNetRoot("/sys/class/net");
}

void TestSocketCan::listsTheCanInterfacesWithTheirState() {
    const QList<socketcan::Interface> interfaces = socketcan::interfaces();
    QCOMPARE(interfaces.size(), 2);
    QCOMPARE(interfaces[0].name, QString("can0"));
    QVERIFY(!interfaces[0].up);
    QCOMPARE(interfaces[1].name, QString("can1"));
    QVERIFY(interfaces[1].up);
}

void TestSocketCan::panelsListEveryInterface() {
    // Listed without being opened, down or not: the panel then says how to bring one up.
    const QList<TPCANHandle> channels = pcan::probeChannels();
    QCOMPARE(channels, (QList<TPCANHandle>{0x51, 0x52}));
    QCOMPARE(CanAdapterProbe::adapterNames(channels), (QStringList{"can0 未启动#81", "can1 已启动#82"}));
}

void TestSocketCan::aDownInterfaceIsRefusedWithTheCommand_data() {
    QTest::addColumn<quint16>("baud");
    QTest::addColumn<QString>("command");
    QTest::newRow("1M") << pcan::kBaud1M << "sudo ip link set can0 up type can bitrate 1000000";
    QTest::newRow("250k") << pcan::kBaud250K << "sudo ip link set can0 up type can bitrate 250000";
}

void TestSocketCan::aDownInterfaceIsRefusedWithTheCommand() {
    QFETCH(quint16, baud);
    QFETCH(QString, command);
    QCOMPARE(pcan::openRefusal(0x51, baud), "CAN 接口 can0 未启动，请先在终端运行：" + command);
    QCOMPARE(pcan::initialize(0x51, baud), pcan::kNetworkDown);
    QVERIFY(!pcan::isOpen(0x51));
    QVERIFY2(pcan::openRefusal(0x52, baud).isEmpty(), "an interface that is up is not refused");
}

void TestSocketCan::anInterfaceTakenDownFailsWritesAsNetworkDown() {
    NetClassCanDevice::standInForSocketCan(m_root.path());
    QCOMPARE(pcan::initialize(0x52, pcan::kBaud1M), pcan::kOk);
    TPCANMsg message{};
    message.ID = 100;
    message.MSGTYPE = pcan::kMessageExtended;
    message.LEN = 8;
    QCOMPARE(pcan::write(0x52, message), pcan::kOk);

    QVERIFY(setNetInterfaceFlags(m_root.path(), "can1", kFlagsDown));
    QCOMPARE(pcan::write(0x52, message), pcan::kNetworkDown);
    // The reads say it too, rather than an empty queue for ever.
    QCOMPARE(pcan::read(0x52, &message), pcan::kNetworkDown);
    QCOMPARE(
        pcan::openRefusal(0x52, pcan::kBaud1M),
        QString("CAN 接口 can1 未启动，请先在终端运行：sudo ip link set can1 up type can bitrate 1000000"));

    QCOMPARE(pcan::uninitialize(0x52), pcan::kOk);
    QVERIFY(setNetInterfaceFlags(m_root.path(), "can1", kFlagsUp));
}

QTEST_GUILESS_MAIN(TestSocketCan)
#include "tst_socketcan.moc"
