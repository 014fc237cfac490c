// ctest: can-bus
// dazirarav-cli's production-line parameter commands against the module simulator, over a
// pseudo-terminal and over the virtual CAN bus: params import (a name:value file set value by
// value, then stored) and params export (the table as index,value lines in GBK).

#include "support/clirun.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include <memory>

namespace {

// Upper bound on how long receivedCommands waits for the version request to show up in the
// simulator's trace.
constexpr int kTimeoutMs = 10000;

QStringList lines(const QString& text) {
    return text.split('\n', Qt::SkipEmptyParts);
}

// Always writes to params.txt in the given directory. It returns an empty string if the file
// cannot be opened or the write is short. Empty content gives an empty file and a valid path,
// which is what the "empty file" row needs.
QString writeFile(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath("params.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// Returns an empty list when the file cannot be opened, so size checks fail instead of passing.
// Empty lines are dropped as in lines().
QStringList gbkLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return lines(QTextCodec::codecForName("GBK")->toUnicode(file.readAll()));
}

} // namespace

// Both link transports are covered for import and export. Failure cases run over the
// pseudo-terminal and check, through the simulator's trace, which commands reached the module.
class TestCliParams : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void importSetsAndStores_data();
    void importSetsAndStores();
    void importFailures_data();
    void importFailures();
    void exportParsesBack_data();
    void exportParsesBack();
    void exportFailures_data();
    void exportFailures();
    void badUse_data();
    void badUse();

private:
    // Starts the simulator, announcing every command it receives, with extra options; returns
    // the link options that reach it.
    QStringList startSimulator(const QString& transport, const QStringList& extra = {});
    // The commands the simulator received so far: a version request is sent last and waited for,
    // so nothing sent before it is missed.
    QStringList receivedCommands(const QStringList& link);

    std::unique_ptr<SimulatorProcess> m_sim;
};

void TestCliParams::initTestCase() {
    TestEnvironment::shortenPacing();
}

void TestCliParams::cleanup() {
    m_sim.reset();
}

// --trace is always passed so the simulator writes one "command: " line per command it receives.
// receivedCommands parses those lines.
QStringList TestCliParams::startSimulator(const QString& transport, const QStringList& extra) {
    m_sim = std::make_unique<SimulatorProcess>(QStringList{"--" + transport, "--trace"} + extra);
    if (!m_sim->start())
        return {};
    if (transport == "serial")
        return {"--serial", m_sim->serialPath(), "--baud", "115200"};
    return {"--can", "0x51", "--bitrate", "0x0014", "--id", "100", "--plugin", "virtualcan"};
}

// Returns an empty list if the version run fails. Otherwise it reads the simulator's stdout from
// where earlier reads stopped, so commands from earlier CLI runs in the same test are included. It
// stops once "1" is seen, the command the version request produces in this trace. If the deadline
// expires first, it returns what it collected, without "1".
QStringList TestCliParams::receivedCommands(const QStringList& link) {
    if (runCli(QStringList{"version"} + link).exitCode != 0)
        return {};
    QStringList commands;
    QByteArray pending;
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!commands.contains("1") && !deadline.hasExpired()) {
        // Returns after at most 100 ms when no output arrives, so the deadline is checked at least
        // that often.
        m_sim->process().waitForReadyRead(100);
        pending += m_sim->process().readAllStandardOutput();
        int end;
        // pending holds any partial line until its newline arrives. Each complete line is removed
        // with its '\n', and the text after the 9-character "command: " prefix is kept, so
        // "command: 14" gives "14".
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (line.startsWith("command: "))
                commands << line.mid(9);
        }
    }
    return commands;
}

void TestCliParams::importSetsAndStores_data() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("serial") << "serial";
    QTest::newRow("can") << "can";
}

void TestCliParams::importSetsAndStores() {
    QFETCH(QString, transport);
    const QStringList link = startSimulator(transport);
    QVERIFY(!link.isEmpty());
    QTemporaryDir dir;
    // An unknown name is dropped, a bad number skips its line, a later line wins, and a line
    // without ':' ends the file.
    const QString file = writeFile(dir, "BAUD_RATE:230400\n"
                                        " GYRO_BIAS_X : 0.5\n"
                                        "NOT_A_PARAMETER:7\n"
                                        "IMU_ODR:fast\n"
                                        "IMU_ODR:20\n"
                                        "IMU_ODR:50\n"
                                        "the end of the settings\n"
                                        "LP_CONFIG_REG:3\n");
    QVERIFY(!file.isEmpty());

    const CliRun run = runCli(QStringList{"params", "import", file} + link);
    QCOMPARE(run.exitCode, 0);
    // Three values get through: BAUD_RATE, GYRO_BIAS_X and the last IMU_ODR. That gives progress
    // steps of 33%, 66% and 100%, with truncation rather than rounding.
    QCOMPARE(lines(run.out), (QStringList{"状态：正在设置第1个", "进度：33%", "进度：66%", "进度：100%",
                                          "状态：第1个设置成功"}));
    // Nothing is dropped silently: each line not applied, and where reading stopped. (Over CAN
    // the bus plugin adds lines of its own.)
    QStringList notes;
    // Only stderr lines prefixed with the file name are the file's notes. Over CAN, other lines on
    // stderr are ignored.
    for (const QString& line : lines(run.err))
        if (line.startsWith(file + ": "))
            notes << line;
    QCOMPARE(notes, (QStringList{file + ": 第3行：“NOT_A_PARAMETER”不是参数名，已跳过",
                                 file + ": 第4行：数值“fast”不是数字，已跳过",
                                 file + ": 第5行：“IMU_ODR”被第6行的值取代",
                                 file + ": 第7行：不是“名称:数值”，读取在此停止，此行及以后各行未读取"}));
    // The test treats "5" as the store command, as the valuesSent and storeSent columns in
    // importFailures do with "14" and "5".
    QVERIFY(receivedCommands(link).contains("5"));

    const CliRun table = runCli(QStringList{"table", "read"} + link);
    QCOMPARE(table.exitCode, 0);
    const QStringList entries = lines(table.out);
    // Entries 3, 8 and 21 hold the imported values, and entry 21 takes the later IMU_ODR value of
    // 50, not 20. Entry 31 is expected at 34.
    QCOMPARE(entries.value(3), QString("3,230400.00000"));
    QCOMPARE(entries.value(8), QString("8,0.50000"));
    QCOMPARE(entries.value(21), QString("21,50.00000"));
    QCOMPARE(entries.value(31), QString("31,34.00000"));
}

// simulatorOptions holds --no-ack with a command number. valuesSent and storeSent say whether the
// trace must show "14" and "5". The format-error rows and every --strict row must send neither.
void TestCliParams::importFailures_data() {
    QTest::addColumn<QStringList>("importOptions");
    QTest::addColumn<QStringList>("simulatorOptions");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("valuesSent");
    QTest::addColumn<bool>("storeSent");
    QTest::newRow("value not acknowledged")
        << QStringList{} << QStringList{"--no-ack", "14"} << QByteArray("IMU_ODR:50\n") << "未能全部设置成功"
        << true << false;
    QTest::newRow("store not acknowledged") << QStringList{} << QStringList{"--no-ack", "5"}
                                            << QByteArray("IMU_ODR:50\n") << "存储参数失败" << true << true;
    QTest::newRow("empty file") << QStringList{} << QStringList{} << QByteArray() << "配置文件格式不正确"
                                << false << false;
    QTest::newRow("first line without ':'")
        << QStringList{} << QStringList{} << QByteArray("IMU_ODR=50\nBAUD_RATE:9600\n")
        << "配置文件格式不正确" << false << false;
    QTest::newRow("only unknown names") << QStringList{} << QStringList{} << QByteArray("BAUD:9600\nODR:50\n")
                                        << "配置文件格式不正确" << false << false;
    const QString strictRefusal = "--strict：文件中有不会被应用的行；未发送任何内容";
    QTest::newRow("--strict: a bad number")
        << QStringList{"--strict"} << QStringList{} << QByteArray("IMU_ODR:50\nBAUD_RATE:x\n")
        << strictRefusal << false << false;
    QTest::newRow("--strict: an unknown name")
        << QStringList{"--strict"} << QStringList{} << QByteArray("IMU_ODR:50\nIMU_0DR:50\n") << strictRefusal
        << false << false;
    QTest::newRow("--strict: reading stopped early")
        << QStringList{"--strict"} << QStringList{} << QByteArray("IMU_ODR:50\n\nBAUD_RATE:9600\n")
        << strictRefusal << false << false;
}

void TestCliParams::importFailures() {
    QFETCH(QStringList, importOptions);
    QFETCH(QStringList, simulatorOptions);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QFETCH(bool, valuesSent);
    QFETCH(bool, storeSent);
    const QStringList link = startSimulator("serial", simulatorOptions);
    QVERIFY(!link.isEmpty());
    QTemporaryDir dir;
    const QString file = writeFile(dir, content);
    QVERIFY(!file.isEmpty());

    // Import options go before the file, and the link options go last.
    const CliRun run = runCli(QStringList{"params", "import"} + importOptions + QStringList{file} + link);
    QCOMPARE(run.exitCode, 1);
    // The file's notes, if any, then the reason.
    QCOMPARE(lines(run.err).last(), error);
    for (const QString& note : lines(run.err).mid(0, lines(run.err).size() - 1))
        QVERIFY2(note.startsWith(file + ": 第"), qPrintable(note));
    QVERIFY(!run.out.contains("设置成功"));
    const QStringList commands = receivedCommands(link);
    // Seeing "1" proves the trace was read up to the version run. That way a missing "14" or "5"
    // means the command was not sent, rather than trace output that was not yet read.
    QVERIFY(commands.contains("1"));
    QCOMPARE(commands.contains("14"), valuesSent);
    QCOMPARE(commands.contains("5"), storeSent);
}

void TestCliParams::exportParsesBack_data() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("serial") << "serial";
    QTest::newRow("can") << "can";
}

// The file name is not ASCII, and the simulator streams at 50 records a second during the export.
// The test checks that each exported line i starts with "i,".
void TestCliParams::exportParsesBack() {
    QFETCH(QString, transport);
    const QStringList link = startSimulator(transport, {"--rate", "50"});
    QVERIFY(!link.isEmpty());
    QTemporaryDir dir;
    const QString file = dir.filePath("参数表.csv");

    const CliRun run = runCli(QStringList{"params", "export", file} + link);
    QCOMPARE(run.exitCode, 0);
    const QStringList exported = gbkLines(file);
    QCOMPARE(exported.size(), 127);
    for (int index = 0; index < exported.size(); ++index)
        QCOMPARE(exported[index].section(',', 0, 0), QString::number(index));
    QCOMPARE(exported[0], QString("0,1030"));
    QCOMPARE(exported[3], QString("3,115200"));
    // Entries 0 to 86 are written without decimals, so the 0.012 held at entry 8 becomes "0". From
    // entry 87 onward, five decimals are kept.
    QCOMPARE(exported[8], QString("8,0")); // 0.012 without decimals
    QCOMPARE(exported[21], QString("21,50"));
    QCOMPARE(exported[86], QString("86,0"));
    QCOMPARE(exported[87], QString("87,0.00000"));
}

void TestCliParams::exportFailures_data() {
    QTest::addColumn<QStringList>("simulatorOptions");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("error");
    QTest::newRow("wrong table CRC") << QStringList{"--bad-table-crc"} << "table.csv"
                                     << "CRC校验不通过";
    // The file's folder does not exist, so the file cannot be created.
    QTest::newRow("file cannot be written") << QStringList{} << "missing/table.csv"
                                            << "无法写入";
}

void TestCliParams::exportFailures() {
    QFETCH(QStringList, simulatorOptions);
    QFETCH(QString, fileName);
    QFETCH(QString, error);
    const QStringList link = startSimulator("serial", simulatorOptions);
    QVERIFY(!link.isEmpty());
    QTemporaryDir dir;
    const QString file = dir.filePath(fileName);

    const CliRun run = runCli(QStringList{"params", "export", file} + link);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(lines(run.err).size(), 1);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    // On either failure the export leaves no file behind, not even a partial one.
    QVERIFY(!QFile::exists(file));
}

// All these rows are usage errors, including a port that cannot be opened. Each must exit with 2
// before any parameter traffic.
void TestCliParams::badUse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("import without file") << QStringList{"params", "import", "--serial", "/dev/null"};
    QTest::newRow("export with two files")
        << QStringList{"params", "export", "a", "b", "--serial", "/dev/null"};
    QTest::newRow("import without link") << QStringList{"params", "import", "params.txt"};
    QTest::newRow("export on a port that cannot open")
        << QStringList{"params", "export", "table.csv", "--serial", "/no/such/port"};
}

void TestCliParams::badUse() {
    QFETCH(QStringList, args);
    const CliRun run = runCli(args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(lines(run.err).size(), 1);
}

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestCliParams)
#include "tst_cliparams.moc"
