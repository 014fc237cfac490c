// ctest: can-bus
// The production station over CAN: dazirarav-cli's station with two units on two channels of
// the virtual CAN bus, a module-sim on each, one sound and one with a gyro bias beyond its
// limit; each unit identified, its table backed up and self-tested from the CAN stream.

#include "station/stationstore.h"
#include "support/clirun.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"

#include <QtTest>
#include <memory>
#include <vector>

namespace {

constexpr int kStationTimeoutMs = 120000;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestStationCan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void twoChannelsOnePassOneFail();

private:
    TestEnvironment m_environment;
    QTemporaryDir m_dir;
};

void TestStationCan::initTestCase() {
    QVERIFY(m_environment.isValid());
    QVERIFY(m_dir.isValid());
    QVERIFY(writeFile(m_dir.filePath("can.json"), R"({"station": "can bench",
        "selfTest": {"seconds": 0.5, "accNorm": {"min": 0.98, "max": 1.02}, "gyroBias": {"min": -0.5, "max": 0.5},
                     "gyroNoise": {"max": 0.2}, "frameLoss": {"max": 5}, "temperature": {"min": 10, "max": 50},
                     "boardCode": "SIMU"}})"));
}

void TestStationCan::twoChannelsOnePassOneFail() {
    // Channel 0x51 is the bus's first interface, 0x52 its second: one module on each.
    const QStringList interfaces = {"can0", "can1"};
    const QStringList serials = {"0000000000000000000000c1", "0000000000000000000000c2"};
    const QList<QStringList> faults = {{}, {"--gyro-bias", "0.9,0,0"}};
    std::vector<std::unique_ptr<SimulatorProcess>> sims;
    for (int i = 0; i < 2; ++i) {
        sims.push_back(std::make_unique<SimulatorProcess>(
            QStringList{"--can", "--can-interface", interfaces[i], "--static", "--gyro-noise",
                        "0.02,0.02,0.02", "--serial-number", serials[i]} +
            faults[i]));
        QVERIFY(sims.back()->start());
    }
    const QString db = m_dir.filePath("can.db");
    const CliRun run = runCli({"station", "run", m_dir.filePath("can.json"), "--link", "can:0x51", "--link",
                               "can:0x52", "--plugin", "virtualcan", "--db", db},
                              kStationTimeoutMs);
    QCOMPARE(run.exitCode, 1);
    const QStringList out = run.out.split('\n');
    for (const QString& verdict : {QStringLiteral("unit 1 (--can 0x51 --plugin virtualcan) PASS"),
                                   QStringLiteral("unit 2 (--can 0x52 --plugin virtualcan) FAIL GYRO_BIAS")})
        QVERIFY2(out.contains(verdict), qPrintable(verdict + " not in:\n" + run.out + run.err));

    StationStore store;
    QString why;
    QVERIFY2(store.openLocal(db, &why), qPrintable(why));
    const QVector<StationRun> runs = store.runsSince({});
    QCOMPARE(runs.size(), 2);
    for (const StationRun& r : runs) {
        const bool sound = r.serialNumber == serials[0];
        QVERIFY2(sound || r.serialNumber == serials[1], qPrintable(r.serialNumber));
        QCOMPARE((r.status + ' ' + r.reason).trimmed(), QString(sound ? "PASS" : "FAIL GYRO_BIAS"));
        QCOMPARE(r.link,
                 QString(sound ? "--can 0x51 --plugin virtualcan" : "--can 0x52 --plugin virtualcan"));
        // Every step ran over the CAN link: identified, backed up, self-tested from its stream.
        const QVector<QStringList> steps = store.steps(r.id);
        QStringList names;
        for (const QStringList& step : steps) {
            names << step.value(0);
            QVERIFY2(step.value(1) != "RUN", qPrintable(step.join(' ')));
        }
        // flash and configure are skipped at one instant: their order is not kept.
        QCOMPARE(names.first(), QString("identify"));
        QCOMPARE(names.last(), QString("selftest"));
        names.sort();
        QCOMPARE(names, (QStringList{"backup", "configure", "flash", "identify", "selftest"}));
        QCOMPARE(steps.last().value(1), QString(sound ? "PASS" : "FAIL"));
    }
    // The measured bias is the one the failing module was told.
    bool biasSeen = false;
    for (const StationMeasurementRow& row : store.measurementsSince({})) {
        if (row.measurement.name == "gyroBiasX" && !row.measurement.passed()) {
            QVERIFY2(qAbs(row.measurement.value - 0.9) < 0.02,
                     qPrintable(QString::number(row.measurement.value)));
            biasSeen = true;
        }
    }
    QVERIFY(biasSeen);
}

QTEST_GUILESS_MAIN(TestStationCan)
#include "tst_stationcan.moc"
