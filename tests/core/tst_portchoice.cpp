// The serial port list's order and texts, and which port the serial panel selects as adapters
// come and go.

#include "core/portchoice.h"

#include <QtTest>

Q_DECLARE_METATYPE(QList<SerialPortEntry>)

namespace {

// Two entries carry vendor and product ids with the flag set, and two carry zero ids with it
// clear. The expected texts show a bracket of four lowercase hex digits per id only for the first
// pair.
const SerialPortEntry kFtdi{"ttyUSB1", "FT232R USB UART", 0x0403, 0x6001, true};
const SerialPortEntry kCh340{"ttyUSB0", "USB Serial", 0x1a86, 0x7523, true};
const SerialPortEntry kBuiltIn{"ttyS0", "", 0, 0, false};
const SerialPortEntry kPty{"/dev/pts/7", "", 0, 0, false};

} // namespace

class TestPortChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void usbAdaptersComeFirstWithTheirIds();
    void choosePort_data();
    void choosePort();
};

void TestPortChoice::usbAdaptersComeFirstWithTheirIds() {
    QList<SerialPortEntry> ports{kBuiltIn, kFtdi, kPty, kCh340};
    // Expected order: the entries with ids come first, ttyUSB0 before ttyUSB1, then the others by
    // name, with "/dev/pts/7" before "ttyS0" since '/' sorts before 't'. The input order matches
    // none of this, so the order cannot pass unchanged.
    sortPorts(ports);
    QStringList texts;
    for (const SerialPortEntry& port : ports)
        texts << port.text();
    QCOMPARE(texts, (QStringList{"ttyUSB0 # USB Serial [1a86:7523]", "ttyUSB1 # FT232R USB UART [0403:6001]",
                                 "/dev/pts/7 # ", "ttyS0 # "}));
}

// Columns are the ports now present, the names present before the change, the current selection,
// the port used last, and the expected choice. An empty choice means none. The rows show a new
// adapter taking over from the built-in port, a selection kept when nothing new appears, and a
// vanished selection replaced by the port used last, else by the first port.
void TestPortChoice::choosePort_data() {
    QTest::addColumn<QList<SerialPortEntry>>("ports");
    QTest::addColumn<QStringList>("previous");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("lastUsed");
    QTest::addColumn<QString>("chosen");

    const QList<SerialPortEntry> builtInOnly{kBuiltIn};
    const QList<SerialPortEntry> adapterAndBuiltIn{kFtdi, kBuiltIn};
    const QList<SerialPortEntry> twoAdapters{kCh340, kFtdi, kBuiltIn};
    QTest::newRow("start: the port used last")
        << twoAdapters << QStringList{"ttyUSB0", "ttyUSB1", "ttyS0"} << "ttyUSB1"
        << "ttyUSB1"
        << "ttyUSB1";
    QTest::newRow("start: last one gone, the first adapter")
        << twoAdapters << QStringList{"ttyUSB0", "ttyUSB1", "ttyS0"} << "ttyACM3"
        << "ttyACM3"
        << "ttyUSB0";
    QTest::newRow("adapter plugged in while the built-in port is selected")
        << adapterAndBuiltIn << QStringList{"ttyS0"} << "ttyS0"
        << "ttyS0"
        << "ttyUSB1";
    // ttyUSB0 is new, but the selection is already an adapter, so it stays on ttyUSB1.
    QTest::newRow("a second adapter does not take over the first")
        << twoAdapters << QStringList{"ttyUSB1", "ttyS0"} << "ttyUSB1"
        << ""
        << "ttyUSB1";
    // No name is new here, so the selection holds even though the port used last is the adapter.
    QTest::newRow("the user's choice of the built-in port stays")
        << adapterAndBuiltIn << QStringList{"ttyUSB1", "ttyS0"} << "ttyS0"
        << "ttyUSB1"
        << "ttyS0";
    QTest::newRow("adapter pulled: the port used last")
        << builtInOnly << QStringList{"ttyUSB1", "ttyS0"} << "ttyUSB1"
        << "ttyS0"
        << "ttyS0";
    QTest::newRow("adapter pulled, nothing used before: the first")
        << builtInOnly << QStringList{"ttyUSB1", "ttyS0"} << "ttyUSB1"
        << ""
        << "ttyS0";
    QTest::newRow("no ports") << QList<SerialPortEntry>{} << QStringList{"ttyS0"} << "ttyS0"
                              << "ttyS0"
                              << "";
}

void TestPortChoice::choosePort() {
    QFETCH(QList<SerialPortEntry>, ports);
    QFETCH(QStringList, previous);
    QFETCH(QString, current);
    QFETCH(QString, lastUsed);
    // The global qualifier reaches the free function, which this slot of the same name would
    // otherwise hide.
    QTEST(::choosePort(ports, previous, current, lastUsed), "chosen");
}

QTEST_GUILESS_MAIN(TestPortChoice)
#include "tst_portchoice.moc"
