// ctest: can-bus
// dazirarav-cli's link commands against the module simulator, over a pseudo-terminal and
// over the virtual CAN bus.

#include "support/clirun.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"

#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Each line the simulator's default version answer should put on stdout, in order. lines() drops
// empty lines, so any blank lines or a trailing newline in the output do not affect the
// comparison.
const QStringList kVersionLines{"固件版本：1030",
                                "硬件版本：3",
                                "底板版本：612",
                                "配置扇区故障码：0",
                                "校准扇区故障码：0",
                                "主从机：主机",
                                "序列号：0123456789abcdef01234567"};

// Splits on '\n' and drops empty pieces, so "a\n\nb\n" gives {"a", "b"}. Tests can therefore
// compare line counts without caring about a final newline.
QStringList lines(const QString& text) {
    return text.split('\n', Qt::SkipEmptyParts);
}

} // namespace

// Each test slot starts its own simulator through startSimulator. QtTest calls cleanup after every
// test function and after every data row, so no simulator survives into the next case.
class TestCliLink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void versionOnBothLinks_data();
    void versionOnBothLinks();
    void versionWithoutAnswerFails();
    void paramsRead();
    void tableReadWriteRoundTrip();
    void tableReadReportsWrongCrc();
    void tableWriteChecksWhatTheModuleHolds();
    void streamPrintsRows_data();
    void streamPrintsRows();
    void streamWithoutRecordsFails();
    void tableReadReportsAFullDisk();
    void badUse_data();
    void badUse();
    void serialOpenFailuresSayWhatToDo_data();
    void serialOpenFailuresSayWhatToDo();

private:
    // Starts the simulator with extra options; returns the link options that reach it.
    QStringList startSimulator(const QString& transport, const QStringList& extra = {});

    // Owns the simulator for the current test. startSimulator replaces it, so calling
    // startSimulator twice in one test stops the first simulator.
    std::unique_ptr<SimulatorProcess> m_sim;
};

// Runs once before any test, so the shortened pacing applies to every CLI and simulator run in
// this binary.
void TestCliLink::initTestCase() {
    TestEnvironment::shortenPacing();
}

// Stops the simulator after each test and each data row, so every row starts against a fresh
// module.
void TestCliLink::cleanup() {
    m_sim.reset();
}

// Returns an empty list when the simulator fails to start, which callers check with
// QVERIFY(!link.isEmpty()). Otherwise it returns CLI options that reach it: "serial" gives the
// simulator's pseudo-terminal path at 115200 baud, and any other transport gets the fixed virtual
// CAN options.
QStringList TestCliLink::startSimulator(const QString& transport, const QStringList& extra) {
    m_sim = std::make_unique<SimulatorProcess>(QStringList{"--" + transport} + extra);
    if (!m_sim->start())
        return {};
    if (transport == "serial")
        return {"--serial", m_sim->serialPath(), "--baud", "115200"};
    return {"--can", "0x51", "--bitrate", "0x0014", "--id", "100", "--plugin", "virtualcan"};
}

void TestCliLink::versionOnBothLinks_data() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("serial") << "serial";
    QTest::newRow("can") << "can";
}

void TestCliLink::versionOnBothLinks() {
    QFETCH(QString, transport);
    const QStringList link = startSimulator(transport);
    QVERIFY(!link.isEmpty());
    // The link options go after the subcommand. The same command line works for either transport.
    const CliRun run = runCli(QStringList{"version"} + link);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(lines(run.out), kVersionLines);
}

void TestCliLink::versionWithoutAnswerFails() {
    // The simulator gets --drop 1 and the CLI gets no version answer. Exit code 1 marks a link
    // that opened but failed, while usage errors in badUse exit with 2.
    const QStringList link = startSimulator("serial", {"--drop", "1"});
    const CliRun run = runCli(QStringList{"version"} + link);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY(run.err.contains("5 秒内没有收到版本信息"));
}

void TestCliLink::paramsRead() {
    const QStringList link = startSimulator("serial");
    const CliRun run = runCli(QStringList{"params", "read"} + link);
    QCOMPARE(run.exitCode, 0);
    const QStringList out = lines(run.out);
    // Seven lines: parameter lines first, then the status line. The first parameter line shows
    // index 3 at 115200.
    QCOMPARE(out.size(), 7);
    QCOMPARE(out.first(), QString("3=115200"));
    QCOMPARE(out.last(), QString("状态：读取数据成功"));
}

// Reads the table to a CSV, changes entry 7, writes the file back, then reads the table again to
// stdout to see the change held on the module.
void TestCliLink::tableReadWriteRoundTrip() {
    const QStringList link = startSimulator("serial");
    QTemporaryDir dir;
    const QString csv = dir.filePath("table.csv");
    CliRun run = runCli(QStringList{"table", "read", "--csv", csv} + link);
    QCOMPARE(run.exitCode, 0);

    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList table = lines(QString::fromUtf8(file.readAll()));
    file.close();
    // The table has 127 entries, one per line, and line i starts with "i,". join('\n') below
    // writes the file back without a final newline, which the CLI's table write must accept.
    QCOMPARE(table.size(), 127);
    QVERIFY(table[7].startsWith("7,"));
    table[7] = "7,42.50000";
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(table.join('\n').toUtf8());
    file.close();

    // Uses a 120 s timeout because the write sends each entry and then stores them. Progress
    // counts from "0/127".
    run = runCli(QStringList{"table", "write", csv} + link, 120000);
    QCOMPARE(run.exitCode, 0);
    const QStringList progress = lines(run.out);
    QCOMPARE(progress.first(), QString("已发送参数0/127"));
    QCOMPARE(progress.last(), QString("发送参数完毕，写入flash成功，已通过CRC校验并保存完毕"));

    run = runCli(QStringList{"table", "read"} + link);
    QCOMPARE(run.exitCode, 0);
    // value(7) returns an empty string if fewer lines came back, so a short table fails the
    // comparison instead of indexing out of range.
    QCOMPARE(lines(run.out).value(7), QString("7,42.50000"));
}

// Here stdout still ends with the success line, yet the exit code is 1. The mismatch appears only
// on stderr.
void TestCliLink::tableWriteChecksWhatTheModuleHolds() {
    // Every entry and the store are confirmed, yet the module keeps its old table.
    const QStringList link = startSimulator("serial", {"--forget-table-writes"});
    QVERIFY(!link.isEmpty());
    QTemporaryDir dir;
    const QString csv = dir.filePath("table.csv");
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("7,42.5\n");
    file.close();
    const CliRun run = runCli(QStringList{"table", "write", csv} + link, 120000);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(lines(run.out).last(), QString("发送参数完毕，写入flash成功，已通过CRC校验并保存完毕"));
    QVERIFY2(run.err.contains("模块第"), qPrintable(run.err));
}

void TestCliLink::tableReadReportsWrongCrc() {
    const QStringList link = startSimulator("serial", {"--bad-table-crc"});
    const CliRun run = runCli(QStringList{"table", "read"} + link);
    QCOMPARE(run.exitCode, 1);
    // A table whose CRC fails is not printed at all.
    QVERIFY(run.out.isEmpty());
    QVERIFY(run.err.contains("CRC校验不通过"));
}

// On Linux, /dev/full opens but every write fails for lack of space. This checks that the CLI
// reports the failed write instead of exiting with 0.
void TestCliLink::tableReadReportsAFullDisk() {
    const QStringList link = startSimulator("serial");
    QVERIFY(!link.isEmpty());
    const CliRun run = runCli(QStringList{"table", "read", "--csv", "/dev/full"} + link);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("无法写入 /dev/full"), qPrintable(run.err));
}

void TestCliLink::streamWithoutRecordsFails() {
    const QStringList link = startSimulator("serial", {"--no-stream"});
    QVERIFY(!link.isEmpty());
    const CliRun run = runCli(QStringList{"stream", "--seconds", "1"} + link);
    QCOMPARE(run.exitCode, 1);
    // The header is printed before any records are expected, so a failed stream still leaves
    // exactly one line on stdout.
    QCOMPARE(lines(run.out).size(), 1); // the header alone
    QVERIFY2(run.err.contains("没有收到测量数据"), qPrintable(run.err));
}

void TestCliLink::streamPrintsRows_data() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("serial") << "serial";
    QTest::newRow("can") << "can";
}

void TestCliLink::streamPrintsRows() {
    QFETCH(QString, transport);
    // 200 records a second for one second: more than half of them arrive.
    const QStringList link = startSimulator(transport, {"--rate", "200"});
    const CliRun run = runCli(QStringList{"stream", "--seconds", "1"} + link);
    QCOMPARE(run.exitCode, 0);
    const QStringList out = lines(run.out);
    QCOMPARE(out.first(), QString("time_us,roll,pitch,yaw,accX,accY,accZ,gyroX,gyroY,gyroZ,Temperature"));
    // The count includes the header, so more than 100 lines means at least 100 data rows out of
    // about 200 sent.
    QVERIFY2(out.size() > 100, qPrintable(QString::number(out.size())));
    // Checks one row: it must have the header's 11 comma-separated fields.
    QCOMPARE(out[1].split(',').size(), 11);
}

// Each row is a usage or setup error that the CLI must catch with exit code 2. No simulator is
// started. An unopenable port and a missing table file count as usage errors here, not link
// failures.
void TestCliLink::badUse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no link") << QStringList{"version"};
    QTest::newRow("both links") << QStringList{"version", "--serial", "/dev/null", "--can", "81"};
    QTest::newRow("bad baud") << QStringList{"version", "--serial", "/dev/null", "--baud", "fast"};
    QTest::newRow("bad channel") << QStringList{"version", "--can", "0x1G"};
    QTest::newRow("port cannot open") << QStringList{"version", "--serial", "/no/such/port"};
    QTest::newRow("missing table file")
        << QStringList{"table", "write", "/no/such.csv", "--serial", "/dev/null"};
    QTest::newRow("bad seconds") << QStringList{"stream", "--seconds", "0", "--serial", "/dev/null"};
    QTest::newRow("unknown params use") << QStringList{"params", "write", "--serial", "/dev/null"};
}

void TestCliLink::badUse() {
    QFETCH(QStringList, args);
    const CliRun run = runCli(args);
    // A usage error prints nothing on stdout and exactly one line on stderr.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(lines(run.err).size(), 1);
}

void TestCliLink::serialOpenFailuresSayWhatToDo_data() {
    // An empty port means the simulator's pseudo-terminal is used, which is filled in by the test.
    QTest::addColumn<QString>("port"); // empty: the simulator's terminal
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<bool>("heldHere");
    QTest::addColumn<QString>("reason");
    // The simulator's terminal belongs to root and the tty group, as a ttyUSB0 to the dialout group.
    QTest::newRow("not allowed")
        << QString() << true << false
        << "没有权限打开串口 %1。请把当前用户加入 dialout 组：sudo usermod -aG dialout "
           "$USER，然后注销并重新登录";
    QTest::newRow("held by another program") << QString() << false << true << "串口被占用或者已经损坏";
    QTest::newRow("gone") << "/dev/ttyDAZIgone" << false << false
                          << "串口 %1 不存在，设备可能已被拔出，请检查连接";
}

// Each case leaves the port unopenable in one way: the CLI runs as another user, the test holds
// the port open itself, or the path does not exist.
void TestCliLink::serialOpenFailuresSayWhatToDo() {
    QFETCH(QString, port);
    QFETCH(bool, asNobody);
    QFETCH(bool, heldHere);
    QFETCH(QString, reason);
    if (port.isEmpty()) {
        QVERIFY(!startSimulator("serial").isEmpty());
        port = m_sim->serialPath();
    }
    // holder is always built, but it is opened only for the held row. It stays open until the
    // function returns, so the CLI runs while the port is held.
    QSerialPort holder(port);
    if (heldHere)
        QVERIFY(holder.open(QIODevice::ReadWrite));
    const QStringList args{"version", "--serial", port};
    QTemporaryDir home;
    // runCliAsNobody gets a fresh temporary directory as its home directory.
    const CliRun run = asNobody ? runCliAsNobody(home.path(), args) : runCli(args);
    QCOMPARE(run.exitCode, 2);
    // The whole of stderr is compared, so the message must be a single line. reason.arg(port)
    // fills in %1 where the reason has one. The "held" reason has no %1 and is compared with its
    // text unchanged.
    QCOMPARE(run.err, QStringLiteral("无法打开串口 %1：%2\n").arg(port, reason.arg(port)));
}

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestCliLink)
#include "tst_clilink.moc"
