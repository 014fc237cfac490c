// dazirarav-cli with golden parameter files against the module simulator on a pseudo-terminal:
// params diff (exit 0 equal, 1 different, 2 on error), params apply (only what differs, read
// back), and the table kept across a firmware upgrade (--keep-params against a module whose
// table returns to its defaults, --no-backup for a module that cannot be read first).

#include "core/firmwarecipher.h"
#include "core/firmwarekey.h"
#include "core/goldentable.h"
#include "support/clirun.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Limit for a run that flashes firmware, in milliseconds.
constexpr int kUpgradeTimeoutMs = 120000;
// Limit for runs that write parameters.
constexpr int kWriteTimeoutMs = 60000;
// Three differences: the baud rate and the output rate (codes) and the calibration's top
// temperature (a measured value); the bias
// differs from the module's 0.012 only by float noise.
const QByteArray kThreeDifferences = "BAUD_RATE:230400\nGYRO_BIAS_X:0.0120000001\nIMU_ODR:101\n"
                                     "max_calib_temp:86\nLP_CONFIG_REG:34\n";
// Each line is index, name, module value and file value, in index order. GYRO_BIAS_X and
// LP_CONFIG_REG give no line at the default tolerance.
const QStringList kThreeLines = {"3,BAUD_RATE,115200,230400", "13,max_calib_temp,85,86",
                                 "21,IMU_ODR,100,101"};

// Drops empty lines, so a trailing newline adds no empty entry.
QStringList lines(const QString& text) {
    return text.split('\n', Qt::SkipEmptyParts);
}

// Returns the path when every byte is written, else an empty string, so a caller can check isEmpty
// or pass the result straight to the tool.
QString writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() ? path : QString();
}

} // namespace

class TestCliGolden : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void diffExitCodes_data();
    void diffExitCodes();
    void applyWritesOnlyWhatDiffers();
    void versionWordsAreShownNeverWritten();
    void namesOfThePageAndOfFiles();
    void applyPassesWhenAReadPassesOnItsSecondAttempt();
    void upgradeKeepsTheTable();
    void unreadableModuleIsFlashedOnlyWithNoBackup_data();
    void unreadableModuleIsFlashedOnlyWithNoBackup();

private:
    QStringList startSimulator(const QStringList& extra = {});

    QTemporaryDir m_dir;
    QString m_firmware;
    std::unique_ptr<SimulatorProcess> m_sim;
};

void TestCliGolden::initTestCase() {
    TestEnvironment::shortenPacing();
    QVERIFY(m_dir.isValid());
    // The 1024 image is written once, enciphered with the current key, and every upgrade test
    // reuses it.
    m_firmware = writeFile(m_dir.filePath("imu.firmware"),
                           FirmwareCipher::encipher(UpgradeRig::plainImage(1024), FirmwareKey::current()));
    QVERIFY(!m_firmware.isEmpty());
}

void TestCliGolden::cleanup() {
    // Drops the simulator after each test, so every test starts its own.
    m_sim.reset();
}

// Returns the link arguments for runCli, or an empty list when the simulator did not start, which
// every caller checks.
QStringList TestCliGolden::startSimulator(const QStringList& extra) {
    m_sim = std::make_unique<SimulatorProcess>(QStringList{"--serial", "--no-stream"} + extra);
    if (!m_sim->start())
        return {};
    return {"--serial", m_sim->serialPath()};
}

void TestCliGolden::diffExitCodes_data() {
    QTest::addColumn<QByteArray>("content"); // "EXPORT": the module's own params export
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("out");
    // "EXPORT" makes the test fill the file from the module's own params export, so the diff must
    // find nothing.
    QTest::newRow("the module's own export") << QByteArray("EXPORT") << QStringList{} << 0 << QStringList{};
    QTest::newRow("three differences") << kThreeDifferences << QStringList{} << 1 << kThreeLines;
    // At tolerance 0.9 the measured temperature's one-degree difference is no longer reported,
    // while both codes are, IMU_ODR included though it is only one off.
    QTest::newRow("codes one off at a loose tolerance")
        << kThreeDifferences << QStringList{"--tolerance", "0.9"} << 1
        << QStringList{"3,BAUD_RATE,115200,230400", "21,IMU_ODR,100,101"};
    QTest::newRow("malformed export")
        << QByteArray("0,1030\n1,three\n") << QStringList{} << 2 << QStringList{};
    QTest::newRow("no parameter in the file") << QByteArray("FOO:1\n") << QStringList{} << 2 << QStringList{};
    QTest::newRow("bad tolerance") << kThreeDifferences << QStringList{"--tolerance", "-1"} << 2
                                   << QStringList{};
}

void TestCliGolden::diffExitCodes() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, out);
    const QStringList link = startSimulator();
    QVERIFY(!link.isEmpty());
    const QString file = m_dir.filePath("golden.csv");
    // The export must succeed before the diff runs on its file.
    if (content == "EXPORT")
        QCOMPARE(runCli(QStringList{"params", "export", file} + link).exitCode, 0);
    else
        QVERIFY(!writeFile(file, content).isEmpty());
    const CliRun run = runCli(QStringList{"params", "diff", file} + options + link);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(lines(run.out), out);
    // stderr stays empty exactly when the exit code is not 2.
    QCOMPARE(run.err.isEmpty(), exitCode != 2);
}

void TestCliGolden::applyWritesOnlyWhatDiffers() {
    const QStringList link = startSimulator();
    QVERIFY(!link.isEmpty());
    const QString file = writeFile(m_dir.filePath("golden.txt"), kThreeDifferences);
    CliRun run = runCli(QStringList{"params", "apply", file} + link, kWriteTimeoutMs);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(lines(run.out), kThreeLines);
    // After the apply, the diff at default tolerance finds nothing, including the float noise on
    // the bias.
    run = runCli(QStringList{"params", "diff", file} + link);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.isEmpty());
    // Equal now: nothing is written again.
    run = runCli(QStringList{"params", "apply", file} + link);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.isEmpty());
}

void TestCliGolden::versionWordsAreShownNeverWritten() {
    const QStringList link = startSimulator();
    QVERIFY(!link.isEmpty());
    // Saved under firmware 1029; the module runs 1030.
    const QString file = writeFile(m_dir.filePath("old.csv"), "0,1029\n8,0.5\n");
    const CliRun run = runCli(QStringList{"params", "apply", file} + link, kWriteTimeoutMs);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    // Only row 8 is written; the version row is reported on stderr and left alone.
    QCOMPARE(lines(run.out), QStringList{"8,GYRO_BIAS_X,0.0120000001,0.5"});
    QVERIFY2(run.err.contains("0,SW_VERSION: 文件中为 1029（另一固件所存），模块为 1030，不写入"),
             qPrintable(run.err));
    const CliRun table = runCli(QStringList{"table", "read"} + link);
    // The module's table still starts with version 1030.
    QVERIFY2(table.out.startsWith("0,1030.00000\n"), qPrintable(table.out));
}

void TestCliGolden::namesOfThePageAndOfFiles() {
    const QStringList link = startSimulator();
    QVERIFY(!link.isEmpty());
    // LOW_POWER_MODE is the page's row 22 and the files' entry 40: refused until the file says.
    CliRun run = runCli(
        QStringList{"params", "diff", writeFile(m_dir.filePath("a.txt"), "LOW_POWER_MODE:7\n")} + link);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("row 22 on the parameter table page but entry 40 in parameter files"),
             qPrintable(run.err));
    run = runCli(
        QStringList{"params", "diff",
                    writeFile(m_dir.filePath("b.txt"),
                              "# names: table\nLOW_POWER_MODE:7\nMax_Calib_Tmp:80\nMax_Calib_Temp:90\n")} +
        link);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(lines(run.out), (QStringList{"13,max_calib_temp,85,90", "22,IIC_OR_DRDY,0,7"}));
    QVERIFY2(run.err.contains("line 3: \"Max_Calib_Tmp\" is not a parameter name"), qPrintable(run.err));
}

void TestCliGolden::applyPassesWhenAReadPassesOnItsSecondAttempt() {
    // The three answers to the first read arrive damaged: the read asks again and passes, and
    // nothing of the damaged attempt is left to fail the apply.
    const QStringList link = startSimulator({"--spoil-table-answers", "3"});
    QVERIFY(!link.isEmpty());
    const QString file = writeFile(m_dir.filePath("golden.txt"), kThreeDifferences);
    const CliRun run = runCli(QStringList{"params", "apply", file} + link, kWriteTimeoutMs);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(lines(run.out), kThreeLines);
    // stderr stays empty, so the failed first attempt leaves no message behind.
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
}

void TestCliGolden::upgradeKeepsTheTable() {
    // Each upgrade resets the simulated module's table to its defaults, so only --keep-params can
    // bring the imported values back.
    const QStringList link = startSimulator({"--reset-table-on-upgrade"});
    QVERIFY(!link.isEmpty());
    const QString settings =
        writeFile(m_dir.filePath("settings.txt"), "BAUD_RATE:230400\nGYRO_BIAS_X:0.25\n");
    QCOMPARE(runCli(QStringList{"params", "import", settings} + link).exitCode, 0);

    QTemporaryDir backups;
    const CliRun run =
        runCli(QStringList{"upgrade", "--keep-params", "--backup-dir", backups.path(), m_firmware} + link,
               kUpgradeTimeoutMs);
    QCOMPARE(run.exitCode, 0);
    const QStringList out = lines(run.out);
    QVERIFY(out.contains("100 升级成功"));
    // Each restore line shows the default after the flash, then the backed-up value, and only the
    // two imported parameters differ.
    QCOMPARE(out.filter("恢复参数"), (QStringList{"100 恢复参数 3,BAUD_RATE,115200,230400",
                                                  "100 恢复参数 8,GYRO_BIAS_X,0.0120000001,0.25"}));
    QCOMPARE(out.last(), QString("100 参数已恢复"));

    // The backup: one file under the module's serial number, the table export's format.
    const QDir serialDir(backups.filePath("0123456789abcdef01234567"));
    const QStringList files = serialDir.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    // The file name ends with 1030, the firmware the module ran when it was backed up.
    QVERIFY(files.first().endsWith("-1030.csv"));
    // The first output line names the backup file.
    QCOMPARE(out.first(), "0 参数已备份: " + serialDir.filePath(files.first()));
    QString error;
    const std::optional<GoldenTable> saved = GoldenTable::read(serialDir.filePath(files.first()), &error);
    QVERIFY2(saved, qPrintable(error));
    // Entry 3 holds the imported 230400, so the backup was taken before the flash reset the table.
    QCOMPARE(saved->entry(3).value, 230400.0f);

    // The module's table equals the backup after the run.
    const CliRun diff =
        runCli(QStringList{"params", "diff", serialDir.filePath(files.first()), "--tolerance", "0"} + link);
    QCOMPARE(diff.exitCode, 0);
}

void TestCliGolden::unreadableModuleIsFlashedOnlyWithNoBackup_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("refused without --no-backup") << QStringList{} << 1;
    QTest::newRow("flashed with --no-backup") << QStringList{"--no-backup"} << 0;
}

void TestCliGolden::unreadableModuleIsFlashedOnlyWithNoBackup() {
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    // A module that sits in its bootloader answers no version and has no table to read.
    const QStringList link = startSimulator({"--bootloader-at-start"});
    QVERIFY(!link.isEmpty());
    QTemporaryDir backups;
    const CliRun run = runCli(QStringList{"upgrade", "--backup-dir", backups.path()} + options +
                                  QStringList{m_firmware} + link,
                              kUpgradeTimeoutMs);
    // Without --no-backup the run stops at exit 1; with it the module is flashed.
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(lines(run.out).contains("100 升级成功"), exitCode == 0);
    if (exitCode != 0) {
        // The refusal names the option that would let the run go on.
        QVERIFY(run.err.contains("--no-backup"));
        QVERIFY(run.out.isEmpty()); // nothing was sent to the bootloader
    }
    // No backup is written in either row, since the table cannot be read.
    QVERIFY(QDir(backups.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // --keep-params together with --no-backup is refused with exit 2.
    QCOMPARE(
        runCli({"upgrade", "--keep-params", "--no-backup", m_firmware, "--serial", "/dev/null"}).exitCode, 2);
}

QTEST_MAIN(TestCliGolden)
#include "tst_cligolden.moc"
