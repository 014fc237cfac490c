// dazirarav-cli decode as a process: exit codes and outputs, and a capture recorded from the
// module simulator's pseudo-terminal that decodes back into the values the simulator sent.

#include "core/frames.h"
#include "motionmodel.h"
#include "support/simulatorprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// exitCode stays -1 when the process times out or does not exit normally, so those runs fail every
// exit-code comparison.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// The CLI is run from the tests' own directory, and "decode" is put in front of every argument
// list.
Run runCli(const QStringList& args) {
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + "/dazirarav-cli", QStringList{"decode"} + args);
    Run run;
    // After 60 s, or on a crash, the default Run is returned with empty outputs.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Truncate makes sure a longer file left from an earlier row cannot leave old bytes after the
    // new capture.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A 44-byte payload with timeUs copied in native byte order into its first 4 bytes and zeros after
// it, framed as device frame type 2.
QByteArray ahrsFrame(quint32 timeUs) {
    QByteArray payload(44, '\0');
    std::memcpy(payload.data(), &timeUs, 4);
    return frames::buildDeviceFrame(2, payload);
}

// Reads the module's raw serial output as a capture program would, until `size` bytes arrived.
QByteArray captureSerial(const QString& device, int size, int timeoutMs) {
    // Non-blocking, so a read with no data waiting returns at once and the deadline loop stays in
    // charge of the timing.
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    // Raw mode turns off the terminal's line handling, so the binary frames arrive without bytes
    // being translated or held back.
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    QByteArray bytes;
    const QDeadlineTimer deadline(timeoutMs);
    char buffer[4096];
    // Stops at the deadline even if fewer than size bytes came; the caller checks the size it got
    // back.
    while (bytes.size() < size && !deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 100);
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, int(n));
    }
    ::close(fd);
    return bytes;
}

// Formats with "%g", six significant digits, which is the form the decoded rows are compared
// against.
QString g(float v) {
    return QString::asprintf("%g", double(v));
}

// The row the simulator's sample n must decode to.
QString expectedRow(const AhrsData& d) {
    // Time, acceleration, gyro, temperature and attitude are joined with commas in that order, 11
    // fields in all.
    return QStringList{
        QString::number(d.time_us), g(d.accX), g(d.accY),  g(d.accZ), g(d.gyroX), g(d.gyroY), g(d.gyroZ),
        g(d.Temperature),           g(d.roll), g(d.pitch), g(d.yaw)}
        .join(',');
}

} // namespace

class TestDecodeCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void decode_data();
    void decode();
    void simulatorCaptureDecodesToTheSentValues();
};

void TestDecodeCli::initTestCase() {
    QVERIFY2(QFileInfo(QCoreApplication::applicationDirPath() + "/dazirarav-cli").isExecutable(),
             "dazirarav-cli is built beside the tests");
}

void TestDecodeCli::decode_data() {
    // Every row's capture is written to in/run.dat, even in the rows whose arguments point
    // somewhere else.
    QTest::addColumn<QByteArray>("capture"); // written to <dir>/in/run.dat
    QTest::addColumn<QStringList>("args");   // "@" stands for the temporary directory
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("errContains");
    QTest::addColumn<QString>("output"); // where the rows must be, relative to the directory; empty: nowhere

    // Three frames with times 1, 2 and 3 that decode to three rows and the success count of 3.
    const QByteArray threeFrames = ahrsFrame(1) + ahrsFrame(2) + ahrsFrame(3);
    const QString decoded = QString::fromUtf8("解码完成，解码误码数：0,解码成功数：3\n");
    QTest::newRow("beside the source") << threeFrames << QStringList{"@/in/run.dat"} << 0 << decoded << ""
                                       << "in/output_run.txt";
    QTest::newRow("into a directory")
        << threeFrames << QStringList{"@/in/run.dat", "@/out"} << 0 << decoded << ""
        << "out/output_run.txt";
    QTest::newRow("no frames") << QByteArray("not a capture") << QStringList{"@/in/run.dat"} << 1
                               << QString::fromUtf8("没有解出对应帧，请确认数据文件是否正确\n") << ""
                               << "";
    // Exit code 2 for bad arguments, with the offending path expected in stderr.
    QTest::newRow("missing source") << threeFrames << QStringList{"@/in/none.dat"} << 2 << ""
                                    << "@/in/none.dat"
                                    << "";
    QTest::newRow("source is a directory") << threeFrames << QStringList{"@/out"} << 2 << ""
                                           << "@/out"
                                           << "";
    QTest::newRow("missing destination") << threeFrames << QStringList{"@/in/run.dat", "@/nowhere"} << 2 << ""
                                         << "@/nowhere"
                                         << "";
    // blocked/output_run.txt is made as a directory, so the output file cannot be created there.
    QTest::newRow("output cannot be written")
        << threeFrames << QStringList{"@/in/run.dat", "@/blocked"} << 2 << ""
        << "@/blocked/output_run.txt"
        << "";
    QTest::newRow("no arguments") << threeFrames << QStringList{} << 2 << ""
                                  << "用法："
                                  << "";
    QTest::newRow("three arguments") << threeFrames << QStringList{"@/in/run.dat", "@/out", "x"} << 2 << ""
                                     << "用法："
                                     << "";
}

void TestDecodeCli::decode() {
    QFETCH(QByteArray, capture);
    QFETCH(QStringList, args);
    QFETCH(QString, errContains);
    QFETCH(QString, output);

    QTemporaryDir dir;
    // Every row gets the same layout: an input directory, an output directory, and a directory
    // standing where a blocked output file would go.
    for (const char* sub : {"in", "out", "blocked/output_run.txt"})
        QVERIFY(QDir(dir.path()).mkpath(sub));
    QVERIFY(writeFile(dir.filePath("in/run.dat"), capture));
    // "@" is replaced both in the arguments and in the expected error text, so messages that name
    // paths still match.
    args.replaceInStrings("@", dir.path());
    errContains.replace("@", dir.path());

    const Run run = runCli(args);
    QTEST(run.exitCode, "exitCode");
    QTEST(run.out, "out");
    // Rows with no expected error text require stderr to be completely empty.
    QVERIFY2(errContains.isEmpty() ? run.err.isEmpty() : run.err.contains(errContains), qPrintable(run.err));
    // Output must exist in exactly the one place the row names and nowhere else; an empty output
    // means neither place.
    for (const char* place : {"in/output_run.txt", "out/output_run.txt"}) {
        QFile file(dir.filePath(place));
        QCOMPARE(file.exists(), output == place);
        if (output == place) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll().count('\n'), 4); // the header and the rows of the three frames
        }
    }
}

void TestDecodeCli::simulatorCaptureDecodesToTheSentValues() {
    constexpr int kRate = 1000;
    // At 1000 samples per second, each sample lasts 1000 µs.
    SimulatorProcess simulator({"--serial", "--rate", QString::number(kRate)});
    QVERIFY(simulator.start());
    // Reads 40000 raw bytes from the simulator's pseudo-terminal within 30 s, so the capture
    // starts partway through the stream.
    const QByteArray capture = captureSerial(simulator.serialPath(), 40000, 30000);
    QVERIFY2(capture.size() >= 40000, "the simulator streams over its pseudo-terminal");

    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("sim.dat"), capture));
    const Run run = runCli({dir.filePath("sim.dat")});
    QCOMPARE(run.exitCode, 0);

    QFile output(dir.filePath("output_sim.txt"));
    QVERIFY(output.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(output.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.first(),
             QString("%time_us,accx,accy,accz,gyrox,gyroy,gyroz,temperature,roll,pitch,yaw,mx,my,mz"));
    // More than 600 rows, so most of the capture must have decoded.
    QVERIFY2(lines.size() > 600, qPrintable(QString::number(lines.size())));
    // Every good frame is counted and gives a row under the header. Only the frame the capture
    // started in the middle of may fail its CRC.
    const QRegularExpression final(
        QString::fromUtf8("^解码完成，解码误码数：[01],解码成功数：%1\n$").arg(lines.size() - 1));
    QVERIFY2(final.match(run.out).hasMatch(), qPrintable(run.out));
    // Starts at -1 so that sample 0 still passes the strictly-increasing check.
    qint64 previous = -1; // the first row may be sample 0
    for (int i = 1; i < lines.size(); ++i) {
        // A time of 5000 µs divided by 1000 µs per sample gives sample 5, whose values
        // motion::ahrs recomputes.
        const quint64 sample = lines[i].section(',', 0, 0).toULongLong() / (1000000 / kRate);
        // Sample numbers must rise strictly: no frame is decoded twice or out of order.
        QVERIFY(qint64(sample) > previous);
        // Field by field as numbers: the first sample may carry a zero of either sign.
        const QStringList got = lines[i].split(',');
        const QStringList want = expectedRow(motion::ahrs(sample, kRate)).split(',');
        QCOMPARE(got.size(), want.size());
        for (int f = 0; f < got.size(); ++f)
            QVERIFY2(got[f] == want[f] || got[f].toDouble() == want[f].toDouble(), qPrintable(lines[i]));
        previous = qint64(sample);
    }
}

QTEST_GUILESS_MAIN(TestDecodeCli)
#include "tst_decodecli.moc"
