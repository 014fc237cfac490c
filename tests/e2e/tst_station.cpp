// The production station end to end: dazirarav-cli's station against module-sims on
// pseudo-terminals, each unit in its own process, every run in the records, the reports
// counting what happened, a killed station's run found cut off at the next start, and the gyro
// calibrated on the bench before the self-test.

#include "core/calibrationentries.h"
#include "core/firmwarecipher.h"
#include "core/firmwarekey.h"
#include "core/pacing.h"
#include "core/stationrecipe.h"
#include "pages/station/stationform.h"
#include "station/stationstore.h"
#include "support/clirun.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <memory>

namespace {

// This is the upper bound for each station run and for each wait on a process in these tests.
constexpr int kStationTimeoutMs = 120000;

// Short, so a run takes seconds: a 1 KiB image, half a second of self-test.
QByteArray recipe(double selfTestSeconds, bool flash = true) {
    // The firmware block ends with its own comma, so leaving it out still gives valid JSON. The
    // first arg fills %1 with the seconds and the second fills %2 with this block.
    const QString firmware =
        flash
            ? QStringLiteral(R"("firmware": {"image": "imu.firmware", "version": 1030, "flash": "always"},)")
            : QString();
    return QStringLiteral(R"({"station": "bench 1", %2
        "selfTest": {"seconds": %1, "accNorm": {"min": 0.98, "max": 1.02}, "gyroBias": {"min": -0.5, "max": 0.5},
                     "gyroNoise": {"max": 0.2}, "frameLoss": {"max": 5}, "temperature": {"min": 10, "max": 50},
                     "boardCode": "SIMU"}})")
        .arg(selfTestSeconds)
        .arg(firmware)
        .toUtf8();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // This returns true only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be read gives empty bytes, and those hash like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString serialOf(int unit) {
    // The serial is twenty-three zeros followed by the unit number, so unit 7 becomes 24
    // characters ending in 7. fourUnitsAtOnce reads the unit back from that last character, which
    // only works for units 1 to 9.
    return QStringLiteral("00000000000000000000000%1").arg(unit);
}

} // namespace

class TestStation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fourUnitsAtOnce();
    void sixUnitsAsOnALine();
    void killedStation();
    void goldenParameters();
    void aStreamHeldUpAfterItSettledStillFillsTheWindow();
    void aSampleThatIsNotANumberFailsItsMeasurements();
    void aFlashKeepsTheUnitsOwnEntries();
    void aUnitRefusesFilesOtherThanRecorded();
    void recordsHeldByAnotherWriter_data();
    void recordsHeldByAnotherWriter();
    void calibrateStep_data();
    void calibrateStep();

private:
    // This directory lives for the whole test case. It holds the firmware and recipes written in
    // initTestCase, plus a separately named database for each test, so runs from different tests
    // never share records.
    QTemporaryDir m_dir;
};

void TestStation::initTestCase() {
    // Pacing is shortened before any simulator or CLI is started. recordsHeldByAnotherWriter
    // scales its own wait by Pacing::fromEnvironment().factor() so that both sides agree on the
    // times.
    TestEnvironment::shortenPacing();
    QVERIFY(m_dir.isValid());
    // The image is 1024 plain bytes enciphered with the current key, and recipe() refers to it as
    // imu.firmware.
    QVERIFY(writeFile(m_dir.filePath("imu.firmware"),
                      FirmwareCipher::encipher(UpgradeRig::plainImage(1024), FirmwareKey::current())));
    QVERIFY(writeFile(m_dir.filePath("short.json"), recipe(0.5)));
    // The 60-second self-test without a flash is used by killedStation, so the station is surely
    // still mid-run when it is killed.
    QVERIFY(writeFile(m_dir.filePath("long.json"), recipe(60, false)));
}

void TestStation::fourUnitsAtOnce() {
    // Unit 1 is sound; 2 has a gyro bias beyond its limit, 3 answers a wrong image CRC, and 4's
    // adapter is pulled out after eight of the image's sixteen blocks.
    const QList<QStringList> faults = {
        {}, {"--gyro-bias", "0,0.9,0"}, {"--wrong-crc"}, {"--unplug-after-blocks", "8"}};
    const QStringList expected = {"PASS", "FAIL GYRO_BIAS", "FAIL FLASH_CRC", "FAIL LINK_LOST"};
    // Each simulator is its own process and stays alive with its pseudo-terminal until the test
    // ends.
    std::vector<std::unique_ptr<SimulatorProcess>> sims;
    QStringList args{"station", "run",  m_dir.filePath("short.json"), "--operator",
                     "ann",     "--db", m_dir.filePath("four.db")};
    for (int unit = 1; unit <= 4; ++unit) {
        sims.push_back(std::make_unique<SimulatorProcess>(QStringList{"--serial", "--static", "--gyro-noise",
                                                                      "0.02,0.02,0.02", "--serial-number",
                                                                      serialOf(unit)} +
                                                          faults[unit - 1]));
        QVERIFY(sims.back()->start());
        // Units are numbered by the order of their --link arguments, so unit N is sims[N - 1].
        args << "--link" << sims.back()->serialPath();
    }
    const CliRun run = runCli(args, kStationTimeoutMs);
    // The exit code is 1 because at least one unit failed.
    QCOMPARE(run.exitCode, 1);
    for (int unit = 1; unit <= 4; ++unit) {
        const QString verdict = QStringLiteral("unit %1 (--serial %2) %3")
                                    .arg(unit)
                                    .arg(sims[size_t(unit - 1)]->serialPath(), expected[unit - 1]);
        // The verdict must match a whole output line, not just part of one.
        QVERIFY2(run.out.split('\n').contains(verdict),
                 qPrintable(verdict + " not in:\n" + run.out + run.err));
    }
    QVERIFY(run.out.contains("1 passed, 3 failed"));

    {
        StationStore store;
        QString why;
        QVERIFY(store.openLocal(m_dir.filePath("four.db"), &why));
        // Given an empty time, runsSince returns every run here, which is all four.
        const QVector<StationRun> runs = store.runsSince({});
        QCOMPARE(runs.size(), 4);
        for (const StationRun& r : runs) {
            const int unit = r.serialNumber.right(1).toInt();
            QVERIFY2(unit >= 1 && unit <= 4, qPrintable(r.serialNumber));
            // A passing run has an empty reason, so trimming turns "PASS " into "PASS".
            QCOMPARE((r.status + ' ' + r.reason).trimmed(), expected[unit - 1]);
            QCOMPARE(r.operatorName, QString("ann"));
            QCOMPARE(r.station, QString("bench 1"));
            QCOMPARE(r.recipeName, QString("short"));
            // The recipe hash is a 64-character hex SHA-256.
            QCOMPARE(r.recipeHash.size(), 64);
            // The image hash is taken over the enciphered file exactly as it lies on disk.
            QCOMPARE(r.imageHash, StationRecipe::sha256(readFile(m_dir.filePath("imu.firmware"))));
            // These recipes name no golden file, so no golden hash is recorded.
            QVERIFY(r.goldenHash.isEmpty());
            QVERIFY(r.ended.isValid());
            QVERIFY(r.retestOf.isEmpty());
            // Every step that ran is closed, the failed one with the run's reason.
            const QVector<QStringList> steps = store.steps(r.id);
            QVERIFY(!steps.isEmpty());
            QCOMPARE(steps.first().value(0), QString("identify"));
            for (const QStringList& step : steps)
                QVERIFY2(step.value(1) != "RUN", qPrintable(step.join(' ')));
            // The last step carries the run's reason, which is empty for the passing unit.
            QCOMPARE(steps.last().value(2), r.reason);
            const QStringList transcript = store.transcript(r.id);
            QVERIFY(transcript.size() > steps.size());
            // The transcript has more entries than there are steps and ends with the verdict.
            QVERIFY(transcript.last().contains("\"kind\":\"verdict\""));
        }
        // The self-test sees what the simulated module was told: unit 2's bias, everyone's noise.
        for (const StationMeasurementRow& row : store.measurementsSince({})) {
            const StationMeasurement& m = row.measurement;
            // Only unit 2's Y bias fails, and its value must lie within 0.02 of the 0.9 given to
            // its simulator.
            if (m.name == "gyroBiasY" && !m.passed())
                QVERIFY2(qAbs(m.value - 0.9) < 0.02, qPrintable(QString::number(m.value)));
            if (m.name.startsWith("gyroNoise"))
                QVERIFY2(qAbs(m.value - 0.02) < 0.01, qPrintable(QString::number(m.value)));
        }
    }

    // Report rows have the form kind,name,unit,count. The first pass yield is 1 pass out of 4
    // runs, which gives 0.25. gyroBiasY counts 2 because units 3 and 4 fail during the flash,
    // before the self-test.
    const CliRun csv = runCli({"station", "report", "--format", "csv", "--db", m_dir.filePath("four.db")});
    QCOMPARE(csv.exitCode, 0);
    for (const char* line :
         {"summary,runs,,4,", "summary,passed,,1,", "summary,failed,,3,", "summary,first pass yield,,,,0.25,",
          "reason,GYRO_BIAS,,1,", "reason,FLASH_CRC,,1,", "reason,LINK_LOST,,1,",
          "measurement,gyroBiasY,deg/s,2,"})
        QVERIFY2(csv.out.contains(line), qPrintable(QString(line) + " not in:\n" + csv.out));
    const CliRun junit =
        runCli({"station", "report", "--format", "junit", "--db", m_dir.filePath("four.db")});
    QCOMPARE(junit.exitCode, 0);
    // The JUnit report counts four tests and three failures, with one failure element per failed
    // run.
    QVERIFY(junit.out.contains("<testsuites tests=\"4\" failures=\"3\" errors=\"0\" skipped=\"0\">"));
    QCOMPARE(junit.out.count("<failure "), 3);
    const CliRun html = runCli({"station", "report", "--format", "html", "--since", "2000-01-01", "--db",
                                m_dir.filePath("four.db")});
    QCOMPARE(html.exitCode, 0);
    // The HTML summary line counts four runs: one pass, three fails and none interrupted.
    QVERIFY(html.out.contains("测试 4 次：合格 1，不合格 3，中断 0"));
    const CliRun later = runCli(
        {"station", "report", "--format", "csv", "--since", "2999-01-01", "--db", m_dir.filePath("four.db")});
    // A --since date far in the future leaves no runs.
    QVERIFY(later.out.contains("summary,runs,,0,"));
    // A plain date is a UTC day wherever the station stands: today's runs are in from today on
    // twelve hours west of UTC, and none from tomorrow on fourteen hours east of it.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    // TZ is saved here and restored once both zones have been tried.
    const QByteArray zone = qgetenv("TZ");
    // POSIX TZ signs are inverted: XXX+12 is UTC-12 and XXX-14 is UTC+14. At UTC+14 the local date
    // can already be tomorrow, yet --since tomorrow must still give 0, because the date is read as
    // a UTC day. At UTC-12 the local date can still be yesterday, yet --since today must still
    // include all 4 runs.
    for (const auto& [tz, day, runs] :
         {std::tuple{"XXX+12", today, 4}, std::tuple{"XXX-14", today.addDays(1), 0}}) {
        qputenv("TZ", tz);
        const CliRun since = runCli({"station", "report", "--format", "csv", "--since",
                                     day.toString(Qt::ISODate), "--db", m_dir.filePath("four.db")});
        QVERIFY2(since.out.contains(QStringLiteral("summary,runs,,%1,").arg(runs)),
                 qPrintable(tz + since.out));
    }
    // A TZ that was null beforehand is unset again rather than set to an empty value.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);

    const CliRun history = runCli({"station", "history", serialOf(3), "--db", m_dir.filePath("four.db")});
    QCOMPARE(history.exitCode, 0);
    const QStringList lines = history.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    // Unit 3 has a single history line: its flash CRC failure, marked as its first run.
    QVERIFY2(lines[0].contains(" FAIL FLASH_CRC ") && lines[0].endsWith(" first"), qPrintable(lines[0]));
}

void TestStation::sixUnitsAsOnALine() {
    // A good module, a biased one, one in another module's box, two whose adapters are pulled
    // (at the first table write, at the stream command of the self-test), and one whose stream
    // carries NaN: every run closed with its reason.
    QVERIFY(writeFile(m_dir.filePath("line.txt"), "8,0.5\n"));
    QVERIFY(writeFile(m_dir.filePath("line.json"),
                      R"({"station": "line", "parameters": {"golden": "line.txt", "tolerance": 1e-6},
                          "selfTest": {"seconds": 1, "gyroBias": {"min": -0.5, "max": 0.5},
                                       "temperature": {"min": 10, "max": 50}}})"));
    const QList<QStringList> faults = {{},
                                       {"--gyro-bias", "0,0.9,0"},
                                       {},
                                       {"--unplug-on-command", "30004"},
                                       {"--unplug-on-command", "3"},
                                       {"--nan-every", "97"}};
    const QStringList expected = {"PASS",           "FAIL GYRO_BIAS", "FAIL LABEL_MISMATCH",
                                  "FAIL LINK_LOST", "FAIL LINK_LOST", "FAIL GYRO_BIAS"};
    std::vector<std::unique_ptr<SimulatorProcess>> sims;
    const QString db = m_dir.filePath("line.db");
    QStringList args{"station", "run", m_dir.filePath("line.json"), "--db", db};
    for (int unit = 1; unit <= 6; ++unit) {
        sims.push_back(std::make_unique<SimulatorProcess>(
            QStringList{"--serial", "--static", "--serial-number", serialOf(unit)} + faults[unit - 1]));
        QVERIFY(sims.back()->start());
        // Each unit gets the serial scanned from its box. Unit 3 is given serialOf(4) while its
        // module reports serialOf(3), which is what leads to LABEL_MISMATCH.
        args << "--link" << sims.back()->serialPath() << "--scan" << serialOf(unit == 3 ? 4 : unit);
    }
    const CliRun run = runCli(args, kStationTimeoutMs);
    QCOMPARE(run.exitCode, 1);
    for (int unit = 1; unit <= 6; ++unit) {
        const QString verdict = QStringLiteral("unit %1 (--serial %2) %3")
                                    .arg(unit)
                                    .arg(sims[size_t(unit - 1)]->serialPath(), expected[unit - 1]);
        QVERIFY2(run.out.split('\n').contains(verdict),
                 qPrintable(verdict + " not in:\n" + run.out + run.err));
    }
    const CliRun junit = runCli({"station", "report", "--format", "junit", "--db", db});
    // Only unit 1 passes, so six tests give five failures.
    QVERIFY2(junit.out.contains(R"(<testsuites tests="6" failures="5" errors="0" skipped="0">)"),
             qPrintable(junit.out));
}

void TestStation::killedStation() {
    SimulatorProcess sim({"--serial", "--static", "--serial-number", serialOf(7)});
    QVERIFY(sim.start());
    const QString db = m_dir.filePath("killed.db");
    QProcess station;
    // The station is started directly rather than through runCli, so the test can kill it while
    // the run is still going.
    station.start(cliPath(),
                  {"station", "run", m_dir.filePath("long.json"), "--link", sim.serialPath(), "--db", db});
    QVERIFY(station.waitForStarted());
    // Killed once the unit is in its long self-test.
    QVERIFY(QTest::qWaitFor(
        [&] { return station.readAllStandardOutput().contains("configure SKIP") || !station.isOpen(); },
        kStationTimeoutMs));
    // On Unix, kill() sends SIGKILL, so the station gets no chance to close its run.
    station.kill();
    QVERIFY(station.waitForFinished());

    QString runId;
    {
        StationStore store;
        QString why;
        QVERIFY(store.openLocal(db, &why));
        QSqlQuery check(store.database());
        // The SQLite file must still pass an integrity check after the station was killed
        // mid-write.
        QVERIFY(check.exec("PRAGMA integrity_check") && check.next());
        QCOMPARE(check.value(0).toString(), QString("ok"));
        const QVector<StationRun> runs = store.history(serialOf(7));
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].status, QString("running"));
        runId = runs[0].id;
    }
    // The unit runner goes with its station and leaves the port to the next one.
    QVERIFY(writeFile(m_dir.filePath("again.json"), recipe(0.3, false)));
    const CliRun again =
        runCli({"station", "run", m_dir.filePath("again.json"), "--link", sim.serialPath(), "--db", db},
               kStationTimeoutMs);
    // Before testing, the new start reports that it closed one earlier run as interrupted.
    QVERIFY2(again.out.startsWith("1 run(s) cut off earlier closed as interrupted"),
             qPrintable(again.out + again.err));
    QCOMPARE(again.exitCode, 0);
    StationStore store;
    QString why;
    QVERIFY(store.openLocal(db, &why));
    const QVector<StationRun> runs = store.history(serialOf(7));
    QCOMPARE(runs.size(), 2);
    // History lists runs oldest first, so the killed run comes before its retest.
    QCOMPARE(runs[0].id, runId);
    QCOMPARE(runs[0].status, QString("interrupted"));
    // It ended when it last said something.
    QVERIFY(runs[0].ended.isValid());
    QVERIFY(runs[0].ended > runs[0].started);
    QCOMPARE(runs[1].status, QString("PASS"));
    // The new run is recorded as a retest of the interrupted one.
    QCOMPARE(runs[1].retestOf, runId);
}

void TestStation::goldenParameters() {
    QVERIFY(writeFile(m_dir.filePath("golden.txt"), "8,0.5\n9,-0.25\n"));
    QVERIFY(writeFile(m_dir.filePath("golden.json"),
                      R"({"station": "b", "parameters": {"golden": "golden.txt", "tolerance": 1e-6},
                          "selfTest": {"seconds": 0.3, "temperature": {"min": 10, "max": 50}}})"));
    // The second module acknowledges every entry but keeps none: the read-back catches it.
    SimulatorProcess sound({"--serial", "--static"});
    SimulatorProcess forgetful({"--serial", "--static", "--forget-table-writes"});
    QVERIFY(sound.start());
    QVERIFY(forgetful.start());
    const QString db = m_dir.filePath("golden.db");
    const QStringList station{"station", "run", m_dir.filePath("golden.json"), "--db", db};
    // Both modules run in one station. The forgetful one fails, so the exit code is 1.
    CliRun run = runCli(station + QStringList{"--link", sound.serialPath(), "--link", forgetful.serialPath()},
                        kStationTimeoutMs);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(
        run.out.contains(QStringLiteral("unit 1 (--serial %1) configure PASS\n").arg(sound.serialPath())) &&
            run.out.contains(
                QStringLiteral("unit 2 (--serial %1) FAIL CONFIG_VERIFY\n").arg(forgetful.serialPath())),
        qPrintable(run.out + run.err));
    const CliRun table = runCli({"table", "read", "--serial", sound.serialPath()});
    // Reading the table shows both golden entries printed with five decimals.
    QVERIFY(table.out.contains("\n8,0.50000\n9,-0.25000\n"));
    // Held already: nothing is written.
    run = runCli(station + QStringList{"--link", sound.serialPath()}, kStationTimeoutMs);
    QCOMPARE(run.exitCode, 0);
    StationStore store;
    QString why;
    QVERIFY(store.openLocal(db, &why));
    // The re-run is the last entry in this history, so its transcript must say exactly once that
    // the entries were already held.
    const QVector<StationRun> history = store.history(store.runsSince({}).first().serialNumber);
    QVERIFY(history.size() >= 2);
    QVERIFY(store.transcript(history.last().id).filter("golden entries held already").size() == 1);
}

void TestStation::aStreamHeldUpAfterItSettledStillFillsTheWindow() {
    QVERIFY(writeFile(m_dir.filePath("held.json"),
                      R"({"station": "b", "selfTest": {"seconds": 1, "accNorm": {"min": 0.98, "max": 1.02},
                          "temperature": {"min": 10, "max": 50}}})"));
    SimulatorProcess sim({"--serial", "--static"});
    QVERIFY(sim.start());
    QProcess unit;
    // "station unit" runs a single unit and writes JSON lines to stdout, which the test reads as
    // they arrive.
    unit.start(cliPath(), {"station", "unit", m_dir.filePath("held.json"), "--serial", sim.serialPath()});
    QVERIFY(unit.waitForStarted());
    QByteArray out;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Output is collected across calls because readAllStandardOutput consumes what it
            // returns.
            out += unit.readAllStandardOutput();
            return out.contains(R"("result":"RUN","step":"selftest")") ||
                   unit.state() == QProcess::NotRunning;
        },
        kStationTimeoutMs));
    // The module's stream stops for a second and a half, as on a machine too loaded to run it,
    // from before the stream has settled until after the window would have closed.
    const pid_t pid = pid_t(sim.process().processId());
    ::kill(pid, SIGSTOP);
    // The stall lasts 1.5 s, longer than the recipe's 1-second window.
    QTest::qWait(1500);
    ::kill(pid, SIGCONT);
    QVERIFY(unit.state() == QProcess::NotRunning || unit.waitForFinished(kStationTimeoutMs));
    out += unit.readAllStandardOutput();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    // The stall must not fail the unit. The last line must be a verdict of PASS.
    QVERIFY2(lines.last().contains(R"("kind":"verdict")") && lines.last().contains(R"("result":"PASS")"),
             out.constData());
}

void TestStation::aSampleThatIsNotANumberFailsItsMeasurements() {
    QVERIFY(writeFile(m_dir.filePath("nan.json"), recipe(1, false)));
    SimulatorProcess sim({"--serial", "--static", "--nan-every", "97", "--serial-number", serialOf(9)});
    QVERIFY(sim.start());
    const QString db = m_dir.filePath("nan.db");
    const CliRun run =
        runCli({"station", "run", m_dir.filePath("nan.json"), "--link", sim.serialPath(), "--db", db},
               kStationTimeoutMs);
    // The simulator sends a NaN every 97th sample, and that alone fails the run with GYRO_BIAS.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains(QStringLiteral("unit 1 (--serial %1) FAIL GYRO_BIAS\n").arg(sim.serialPath())),
             qPrintable(run.out + run.err));
    StationStore store;
    QString why;
    QVERIFY(store.openLocal(db, &why));
    QSqlQuery q(store.database());
    QVERIFY(q.exec("SELECT name, value, passed FROM measurements ORDER BY name"));
    QStringList rows;
    while (q.next()) {
        // Each row is written as name, then NULL or number depending on whether the value is
        // stored, then passed as 0 or 1.
        rows << QStringLiteral("%1 %2 %3")
                    .arg(q.value(0).toString(), q.value(1).isNull() ? "NULL" : "number",
                         q.value(2).toString());
    }
    // Only the axis that carried the NaN is spoilt: it is failed and holds no number.
    QVERIFY2(rows.contains("gyroBiasX NULL 0") && rows.contains("gyroNoiseX NULL 0") &&
                 rows.contains("gyroBiasY number 1") && rows.contains("gyroNoiseY number 1"),
             qPrintable(rows.join('\n')));
}

void TestStation::aFlashKeepsTheUnitsOwnEntries() {
    // The module holds its own bias on entry 9; its new firmware starts from factory values.
    SimulatorProcess sim({"--serial", "--static", "--reset-table-on-upgrade"});
    QVERIFY(sim.start());
    QVERIFY(writeFile(m_dir.filePath("own.txt"), "9,0.25\n"));
    // Entry 9 is written to the module before any station run.
    QCOMPARE(runCli({"params", "apply", m_dir.filePath("own.txt"), "--serial", sim.serialPath()}).exitCode,
             0);
    QVERIFY(writeFile(m_dir.filePath("golden8.txt"), "8,0.5\n"));
    QVERIFY(writeFile(
        m_dir.filePath("flashgolden.json"),
        R"({"station": "b", "firmware": {"image": "imu.firmware", "version": 1030, "flash": "always"},
                          "parameters": {"golden": "golden8.txt", "tolerance": 1e-6},
                          "selfTest": {"seconds": 0.3, "temperature": {"min": 10, "max": 50}}})"));
    const CliRun run = runCli({"station", "run", m_dir.filePath("flashgolden.json"), "--link",
                               sim.serialPath(), "--db", m_dir.filePath("flashgolden.db")},
                              kStationTimeoutMs);
    QVERIFY2(run.exitCode == 0 && run.out.contains("configure PASS"), qPrintable(run.out + run.err));
    const CliRun table = runCli({"table", "read", "--serial", sim.serialPath()});
    // After the flash the module holds both the golden entry 8 and its own entry 9.
    QVERIFY2(table.out.contains("\n8,0.50000\n9,0.25000\n"), qPrintable(table.out));
}

void TestStation::aUnitRefusesFilesOtherThanRecorded() {
    QVERIFY(writeFile(m_dir.filePath("golden9.txt"), "9,0.5\n"));
    QVERIFY(
        writeFile(m_dir.filePath("edited.json"), R"({"station": "b", "parameters": {"golden": "golden9.txt"},
                          "selfTest": {"seconds": 0.3, "temperature": {"min": 10, "max": 50}}})"));
    const QString recipeHash = StationRecipe::sha256(readFile(m_dir.filePath("edited.json")));
    const QString goldenHash = StationRecipe::sha256(readFile(m_dir.filePath("golden9.txt")));
    SimulatorProcess sim({"--serial", "--static"});
    QVERIFY(sim.start());
    // The golden file was edited after the station recorded it; then the recipe.
    for (const QString& hashes : {QStringList{recipeHash, QString(64, 'a'), QString()}.join(','),
                                  QStringList{QString(64, 'b'), goldenHash, QString()}.join(',')}) {
        const CliRun unit = runCli({"station", "unit", m_dir.filePath("edited.json"), "--serial",
                                    sim.serialPath(), "--sha256", hashes},
                                   kStationTimeoutMs);
        QCOMPARE(unit.exitCode, 1);
        const QStringList lines = unit.out.trimmed().split('\n');
        // Either mismatch ends the unit with RECIPE_CHANGED and exit code 1.
        QVERIFY2(lines.last().contains(R"("reason":"RECIPE_CHANGED")"), qPrintable(unit.out + unit.err));
    }
}

void TestStation::recordsHeldByAnotherWriter_data() {
    QTest::addColumn<int>("heldSeconds");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("exitCode");
    // The station waits a minute for its records; the pacing shortens both times alike. Given up,
    // the run is not a pass in the records either (failed, or left running for the next start
    // to close).
    QTest::newRow("held 25 s") << 25 << "PASS" << 0;
    // 90 s is longer than that wait, so the station gives up with NOT_RECORDED and exit code 1.
    QTest::newRow("held 90 s") << 90 << "FAIL NOT_RECORDED" << 1;
}

void TestStation::recordsHeldByAnotherWriter() {
    QFETCH(int, heldSeconds);
    QFETCH(QString, shown);
    QFETCH(int, exitCode);
    // held.json is rewritten for each data row as a 1-second recipe without a flash.
    QVERIFY(writeFile(m_dir.filePath("held.json"), recipe(1, false)));
    SimulatorProcess sim({"--serial", "--static", "--serial-number", serialOf(8)});
    QVERIFY(sim.start());
    // Each row gets its own database, held25.db or held90.db.
    const QString db = m_dir.filePath(QStringLiteral("held%1.db").arg(heldSeconds));
    QProcess station;
    station.start(cliPath(),
                  {"station", "run", m_dir.filePath("held.json"), "--link", sim.serialPath(), "--db", db});
    QVERIFY(station.waitForStarted());
    {
        // Another writer (a backup copy, a report tool) takes the file once the run is in it.
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder.setDatabaseName(db);
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The file may not exist yet, and opening it is simply retried.
                if (!QFileInfo::exists(db) || !holder.open())
                    return false;
                QSqlQuery q(holder);
                // busy_timeout lets these reads wait out the station's own writes. The hold begins
                // only once a run row is marked running.
                return q.exec("PRAGMA busy_timeout=5000") &&
                       q.exec("SELECT COUNT(*) FROM runs WHERE status = 'running'") && q.next() &&
                       q.value(0).toInt() == 1;
            },
            kStationTimeoutMs));
        QSqlQuery hold(holder);
        // BEGIN IMMEDIATE takes SQLite's reserved lock, which blocks every other writer until the
        // ROLLBACK.
        QVERIFY2(hold.exec("BEGIN IMMEDIATE"), qPrintable(hold.lastError().text()));
        // The hold is scaled by the pacing factor: 90 s with a factor of f waits 90000·f ms.
        QTest::qWait(int(heldSeconds * 1000 * Pacing::fromEnvironment().factor()));
        QVERIFY(hold.exec("ROLLBACK"));
        // The query is finished before the connection is closed.
        hold.finish();
        holder.close();
    }
    QSqlDatabase::removeDatabase("holder");
    // A station that gave up may have ended while the file was still held.
    QVERIFY(station.state() == QProcess::NotRunning || station.waitForFinished(kStationTimeoutMs));
    const QString out = QString::fromUtf8(station.readAllStandardOutput());
    QCOMPARE(station.exitCode(), exitCode);
    QVERIFY2(out.split('\n').contains(QStringLiteral("unit 1 (--serial %1) %2").arg(sim.serialPath(), shown)),
             qPrintable(out));
    StationStore store;
    QString why;
    QVERIFY(store.openLocal(db, &why));
    QSqlQuery q(store.database());
    // The file must contain exactly one run row.
    QVERIFY(q.exec("SELECT status, reason FROM runs") && q.next());
    const QString status = q.value(0).toString() + ' ' + q.value(1).toString();
    // A pass is stored as "PASS " with an empty reason. Anything else, failed or still running,
    // must not begin with PASS.
    QVERIFY2(exitCode == 0 ? status == "PASS " : !status.startsWith("PASS"), qPrintable(status));
    QVERIFY(!q.next());
}

void TestStation::calibrateStep_data() {
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVector<double>>("held"); // entries 8..10 after the run
    // The bias is 0.3, -0.2 and 0.15 deg/s, far outside the self-test limit of ±0.05.
    const QStringList biased{"--gyro-bias", "0.3,-0.2,0.15", "--gyro-noise", "0.02,0.02,0.02"};
    const QVector<double> written{0.3, -0.2, 0.15};
    // These are the entries the module reads back when no calibration has taken hold.
    const QVector<double> startUp{0.012, -0.008, 0.003};
    // Calibrated, the biased module passes a self-test it would fail by far.
    QTest::newRow("calibrated") << QStringList{"--static"} + biased << "PASS" << written;
    // Without --static the module moves, and calibration refuses with CAL_MOTION.
    QTest::newRow("moving module") << QStringList() << "FAIL CAL_MOTION" << startUp;
    QTest::newRow("firmware ignores the entries")
        << QStringList{"--static", "--ignore-calibration"} + biased << "FAIL CAL_VERIFY" << startUp;
}

void TestStation::calibrateStep() {
    QFETCH(QStringList, simulator);
    QFETCH(QString, shown);
    QFETCH(QVector<double>, held);
    const bool passed = shown == "PASS";
    QVERIFY(writeFile(m_dir.filePath("calibrate.json"),
                      R"({"station": "cal", "calibrate": {"gyro": {"seconds": 0.5}},
                          "selfTest": {"seconds": 0.3, "gyroBias": {"min": -0.05, "max": 0.05}}})"));
    // A fast stream keeps the runs short: a window of 50 records lasts 50 ms.
    SimulatorProcess sim(QStringList{"--serial", "--rate", "1000"} + simulator);
    QVERIFY(sim.start());
    // Each data row writes to its own database, named after the row's tag.
    const QString db = m_dir.filePath(QStringLiteral("calibrate %1.db").arg(QTest::currentDataTag()));
    const CliRun run =
        runCli({"station", "run", m_dir.filePath("calibrate.json"), "--link", sim.serialPath(), "--db", db},
               kStationTimeoutMs);
    QCOMPARE(run.exitCode, passed ? 0 : 1);
    const QString unit = QStringLiteral("unit 1 (--serial %1) ").arg(sim.serialPath());
    const QStringList lines = run.out.split('\n');
    QVERIFY2(lines.contains(unit + shown), qPrintable(run.out + run.err));
    // The calibrate step line reads "calibrate PASS" or "calibrate FAIL <reason>".
    QVERIFY2(lines.contains(unit + (passed ? "calibrate PASS" : "calibrate " + shown)), qPrintable(run.out));

    // The module holds the bias written, or its own entries again.
    const CliRun table = runCli({"table", "read", "--serial", sim.serialPath()});
    for (int axis = 0; axis < 3; ++axis) {
        const QString entry = QString::number(CalibrationEntry::kGyroBiasX + axis) + ',';
        // Exactly one table line must begin with the entry number followed by a comma.
        const QStringList row = table.out.split('\n').filter(QRegularExpression('^' + entry));
        QCOMPARE(row.size(), 1);
        QVERIFY2(qAbs(row.first().mid(entry.size()).toDouble() - held[axis]) < 0.01, qPrintable(row.first()));
    }

    StationStore store;
    QString why;
    QVERIFY(store.openLocal(db, &why));
    const QString runId = store.runsSince({}).value(0).id;
    QVERIFY(!runId.isEmpty());
    QStringList calibrated;
    for (const StationMeasurementRow& row : store.measurementsSince({})) {
        const StationMeasurement& m = row.measurement;
        if (!m.name.startsWith("calGyroBias"))
            continue;
        // The axis comes from the name's last letter: X is 0, Y is 1 and Z is 2.
        const int axis = m.name.back().unicode() - 'X';
        QVERIFY2(axis >= 0 && axis < 3 && qAbs(m.value - held[axis]) < 0.01,
                 qPrintable(m.name + ' ' + QString::number(m.value)));
        QCOMPARE(m.unit, QString("deg/s"));
        calibrated << m.name;
    }
    // The bias written is the run's measurement; a calibration that did not take wrote none.
    const QStringList written =
        passed ? QStringList{"calGyroBiasX", "calGyroBiasY", "calGyroBiasZ"} : QStringList();
    // The list is compared in order, so the measurements must come out as X, Y, Z.
    QCOMPARE(calibrated, written);
    const QVector<QStringList> steps = store.steps(runId);
    const auto calibrate = std::find_if(steps.cbegin(), steps.cend(),
                                        [](const QStringList& step) { return step.value(0) == "calibrate"; });
    QVERIFY(calibrate != steps.cend());
    // The step's result and reason are joined, and a pass has no reason, so it trims to "PASS".
    QCOMPARE(QStringList(calibrate->mid(1, 2)).join(' ').trimmed(), passed ? QString("PASS") : shown);
    // The transcript reads in the operator's words, the failure's reason too.
    const QVector<StationTranscriptRow> rows = StationForm::transcriptRows(store.transcript(runId));
    if (passed) {
        QVERIFY(std::any_of(rows.cbegin(), rows.cend(), [](const StationTranscriptRow& r) {
            // The calibrate step appears under its Chinese label, and its detail starts with the X
            // bias written, 0.3.
            return r.step == "标定" && r.detail.startsWith("标定陀螺零偏 X 0.3");
        }));
        const CliRun csv = runCli({"station", "report", "--format", "csv", "--db", db});
        QVERIFY2(csv.out.contains("measurement,calGyroBiasX,deg/s,1,"), qPrintable(csv.out));
    } else {
        // section(' ', 1) takes the reason, so "FAIL CAL_MOTION" gives "CAL_MOTION".
        const QString reason = shown.section(' ', 1);
        const QString words = StationForm::reasonText(reason);
        // reasonText must translate the code into words rather than echo it back.
        QVERIFY2(words != reason, qPrintable(reason));
        QVERIFY(std::any_of(rows.cbegin(), rows.cend(), [&](const StationTranscriptRow& r) {
            return r.step == "标定" && r.failed && r.detail.startsWith(words);
        }));
    }
}

QTEST_GUILESS_MAIN(TestStation)
#include "tst_station.moc"
