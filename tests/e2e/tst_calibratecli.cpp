// dazirarav-cli calibrate against the module simulator on a pseudo-terminal: each calibration
// recovers the errors the simulator was given and leaves them in the module's table; a moving
// module is refused; a firmware that does not apply the entries gets its old ones back; the six
// faces taken with one face shown again and one upside down; the record of each run.

#include "core/calibrationentries.h"
#include "support/clirun.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Generous bound for each calibrate run, handed to runCli; the table reads and the bad-use runs
// use runCli's own default.
constexpr int kRunTimeoutMs = 90000;
using Entries = QMap<int, double>;

// Fast streams keep the runs short: a window of 50 records lasts 50 ms.
const QStringList kFast = {"--serial", "--rate", "1000"};

} // namespace

// Each data row starts its own simulator process through startSimulator, and cleanup drops it
// afterwards, so no row sees another row's module. The records of every run go under one temporary
// directory that lives for the whole test case.
class TestCalibrateCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void recoversWhatTheModuleWasGiven_data();
    void recoversWhatTheModuleWasGiven();
    void refusals_data();
    void refusals();
    void badUse_data();
    void badUse();

private:
    QStringList startSimulator(const QStringList& options);
    // The module's entries at these indexes, read with table read.
    Entries entries(const QStringList& link, const QList<int>& indexes);

    QTemporaryDir m_records;
    std::unique_ptr<SimulatorProcess> m_sim;
};

// Pacing is shortened once for the whole case. The temporary directory is checked here because
// every calibrate run writes its record under it.
void TestCalibrateCli::initTestCase() {
    TestEnvironment::shortenPacing();
    QVERIFY(m_records.isValid());
}

// Drops the simulator of the row just run, so the next row starts its own with its own options.
void TestCalibrateCli::cleanup() {
    m_sim.reset();
}

// kFast comes first, so every simulator streams fast whatever the row asks for. An empty list
// means the start failed, and callers stop on it with QVERIFY. Otherwise the list is the --serial
// pair that runCli appends to reach the simulator.
QStringList TestCalibrateCli::startSimulator(const QStringList& options) {
    m_sim = std::make_unique<SimulatorProcess>(kFast + options);
    if (!m_sim->start())
        return {};
    return {"--serial", m_sim->serialPath()};
}

// Runs "table read" over the same link and keeps only lines of exactly two comma-separated fields
// whose first field is a requested index; a line "i,0.3" for a requested i gives found[i] = 0.3.
// Other lines, and indexes the output never lists, are left out of the map.
Entries TestCalibrateCli::entries(const QStringList& link, const QList<int>& indexes) {
    const CliRun run = runCli(QStringList{"table", "read"} + link);
    Entries found;
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(',');
        if (fields.size() == 2 && indexes.contains(fields[0].toInt()))
            found.insert(fields[0].toInt(), fields[1].toDouble());
    }
    return found;
}

// Each row plants errors in the simulator and gives the calibrate arguments, the entries the run
// must recover and how close they must come. It also gives lines that must appear among the run's
// output.
void TestCalibrateCli::recoversWhatTheModuleWasGiven_data() {
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QStringList>("calibrate");
    QTest::addColumn<Entries>("expected");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QStringList>("said"); // lines the run prints among others
    // Each bias is three consecutive entries: the three values given to the simulator go to g, g +
    // 1 and g + 2 (and to a, a + 1 and a + 2).
    const int g = CalibrationEntry::kGyroBiasX;
    const int a = CalibrationEntry::kAccelBiasX;
    QTest::newRow("gyro") << QStringList{"--static", "--gyro-bias", "0.3,-0.2,0.15", "--gyro-noise",
                                         "0.05,0.05,0.05"}
                          << QStringList{"gyro", "--seconds", "1"}
                          << Entries{{g, 0.3}, {g + 1, -0.2}, {g + 2, 0.15}} << 0.01
                          << QStringList{"请保持静止…"};
    QTest::newRow("level") << QStringList{"--static", "--mount", "2,-1.5"}
                           << QStringList{"level", "--seconds", "1"}
                           << Entries{{CalibrationEntry::kMountRoll, 2},
                                      {CalibrationEntry::kMountPitch, -1.5}}
                           << 0.01 << QStringList{"请保持静止…"};
    // The accel rows hold a tenth of the gyro tolerance, 0.001 against 0.01, with acceleration
    // noise of 0.001.
    QTest::newRow("accel") << QStringList{"--positions",     "0.5",         "--acc-bias",
                                          "0.02,-0.01,0.03", "--acc-noise", "0.001,0.001,0.001"}
                           << QStringList{"accel", "--seconds", "0.2"}
                           << Entries{{a, 0.02}, {a + 1, -0.01}, {a + 2, 0.03}} << 0.001
                           << QStringList{"请将 +Z 朝上…", "请将 -Y 朝上…", "-Y 面已完成"};
    // +Z shown again while +X is asked for, then -X: the first is told done, the second upside down.
    QTest::newRow("accel, a face repeated and one upside down")
        << QStringList{"--positions",    "0.5", "--faces", "+Z,-Z,+Z,-X,+X,-X,+Y,-Y", "--acc-bias",
                       "0.02,-0.01,0.03"}
        << QStringList{"accel", "--seconds", "0.2"} << Entries{{a, 0.02}, {a + 1, -0.01}, {a + 2, 0.03}}
        << 0.001 << QStringList{"+Z 面已完成，请将 +X 朝上…", "方向反了：现在 -X 朝上，请将 +X 朝上…"};
}

void TestCalibrateCli::recoversWhatTheModuleWasGiven() {
    QFETCH(QStringList, simulator);
    QFETCH(QStringList, calibrate);
    QFETCH(Entries, expected);
    QFETCH(double, tolerance);
    QFETCH(QStringList, said);
    const QStringList link = startSimulator(simulator);
    QVERIFY(!link.isEmpty());
    // The record directory is named by the data tag, so each row's record file is found on its
    // own.
    const QString records = m_records.filePath(QTest::currentDataTag());
    const CliRun run =
        runCli(QStringList{"calibrate"} + calibrate + QStringList{"--write", "--record-dir", records} + link,
               kRunTimeoutMs);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    // The output is split into whole lines and compared exactly, so each "said" string must be a
    // complete line, not a part of one.
    const QStringList lines = run.out.split('\n');
    for (const QString& line : said)
        QVERIFY2(lines.contains(line), qPrintable(line));
    QVERIFY(run.out.contains("标定已写入并验证生效"));

    // QMap::value gives 0.0 for an index the table read did not list, so a missing entry fails
    // unless its expected value is within tolerance of zero.
    const Entries held = entries(link, expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(std::abs(held.value(it.key()) - it.value()) <= tolerance,
                 qPrintable(QStringLiteral("entry %1: %2").arg(it.key()).arg(held.value(it.key()))));
    }

    // The record holds the figures and the entries before and after.
    const QStringList files = QDir(records + "/0123456789abcdef01234567").entryList({"*.json"}, QDir::Files);
    // Exactly one record, because no other row writes into this row's directory.
    QCOMPARE(files.size(), 1);
    QFile file(records + "/0123456789abcdef01234567/" + files.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    // The record's kind is the first calibrate argument, such as "gyro" or "accel".
    QCOMPARE(record["kind"].toString(), calibrate.first());
    QVERIFY(record["measured"].toBool());
    const QJsonObject write = record["write"].toObject();
    QCOMPARE(write["status"].toString(), QString("verified"));
    const QJsonObject after = write["after"].toObject();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY(std::abs(after[QString::number(it.key())].toDouble() - it.value()) <= tolerance);
    // "before" holds one entry for each index the calibration wrote, as many as the row expects.
    QCOMPARE(write["before"].toObject().size(), expected.size());
}

// entriesAfter are the values the module must still hold after the refused run: what it started
// with, or 0 for the mount pitch.
void TestCalibrateCli::refusals_data() {
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QStringList>("calibrate");
    QTest::addColumn<QString>("error");
    QTest::addColumn<Entries>("entriesAfter"); // as the module started
    const int g = CalibrationEntry::kGyroBiasX;
    const Entries startUp = {{g, 0.012}, {g + 1, -0.008}, {g + 2, 0.003}};
    // No simulator options means no --static, so the module keeps moving and the run must give up.
    QTest::newRow("moving module") << QStringList{} << QStringList{"gyro", "--seconds", "1", "--write"}
                                   << QString("标定失败：模块一直在动，标定已取消") << startUp;
    QTest::newRow("firmware ignores the entries")
        << QStringList{"--static", "--gyro-bias", "0.3,-0.2,0.15", "--ignore-calibration"}
        << QStringList{"gyro", "--seconds", "1", "--write"} << QString("标定未生效，已恢复原值") << startUp;
    // A pitch of 12 is past the limit the message names, so nothing is written and the pitch entry
    // stays 0.
    QTest::newRow("bench too far off level")
        << QStringList{"--static", "--mount", "0,12"} << QStringList{"level", "--seconds", "0.5", "--write"}
        << QString("超过 10°") << Entries{{CalibrationEntry::kMountPitch, 0}};
}

// A refusal exits with 1 and names its reason on stderr. The entries are then read back and must
// match to within 1e-4.
void TestCalibrateCli::refusals() {
    QFETCH(QStringList, simulator);
    QFETCH(QStringList, calibrate);
    QFETCH(QString, error);
    QFETCH(Entries, entriesAfter);
    const QStringList link = startSimulator(simulator);
    QVERIFY(!link.isEmpty());
    const CliRun run =
        runCli(QStringList{"calibrate"} + calibrate + QStringList{"--record-dir", m_records.path()} + link,
               kRunTimeoutMs);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    const Entries held = entries(link, entriesAfter.keys());
    for (auto it = entriesAfter.cbegin(); it != entriesAfter.cend(); ++it)
        QVERIFY(std::abs(held.value(it.key()) - it.value()) < 1e-4);
}

// Each row is a usage error that must exit with 2 and say something on stderr. No simulator is
// started; /dev/null only fills the --serial argument, and "no link" leaves it out.
void TestCalibrateCli::badUse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no kind") << QStringList{"--serial", "/dev/null"};
    QTest::newRow("unknown kind") << QStringList{"compass", "--serial", "/dev/null"};
    QTest::newRow("bad seconds") << QStringList{"gyro", "--seconds", "-1", "--serial", "/dev/null"};
    QTest::newRow("no link") << QStringList{"gyro"};
}

void TestCalibrateCli::badUse() {
    QFETCH(QStringList, args);
    const CliRun run = runCli(QStringList{"calibrate"} + args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!run.err.isEmpty());
}

// The tests use no widgets, so the GUI-less main is enough.
QTEST_GUILESS_MAIN(TestCalibrateCli)
#include "tst_calibratecli.moc"
