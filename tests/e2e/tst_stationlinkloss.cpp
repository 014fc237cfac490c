// ctest: can-bus
// A pulled adapter ends its unit within seconds, whatever step it is in: each module-sim leaves
// its link when the command of one step arrives, over a pseudo-terminal or the virtual CAN bus,
// and the station fails that unit LINK_LOST in that step, with its run closed, instead of
// letting the step's waits run out.

#include "station/stationstore.h"
#include "support/clirun.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"

#include "core/protocolids.h"

#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kStationTimeoutMs = 120000;
// Far below the minutes the waits of a pulled unit used to take, far above the seconds it takes.
constexpr int kUnitTimeoutSeconds = 40;
// The virtual CAN bus has two interfaces: channels 0x51 and 0x52.
const QStringList kCanInterfaces = {"can0", "can1"};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Pull {
    QString step;
    bool can;
    quint16 command; // the command at which the adapter is pulled
};

} // namespace

class TestStationLinkLoss : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pulledAdapterEndsItsUnitInItsStep();

private:
    // Runs one station over the pulls, every one at once; each must fail LINK_LOST in its step.
    void runStation(const QVector<Pull>& pulls, const QString& name);

    TestEnvironment m_environment;
    QTemporaryDir m_dir;
};

void TestStationLinkLoss::initTestCase() {
    TestEnvironment::shortenPacing();
    QVERIFY(m_environment.isValid());
    QVERIFY(m_dir.isValid());
    // A golden value the modules do not hold, so configure writes the table.
    QVERIFY(writeFile(m_dir.filePath("golden.txt"), "8,0.5\n"));
    QVERIFY(writeFile(m_dir.filePath("pull.json"),
                      R"({"station": "b", "parameters": {"golden": "golden.txt", "tolerance": 1e-6},
                          "selfTest": {"seconds": 0.5, "temperature": {"min": 10, "max": 50}}})"));
}

void TestStationLinkLoss::pulledAdapterEndsItsUnitInItsStep() {
    const QVector<Pull> pulls = {
        {"identify", false, Command::Version},          {"backup", false, Command::ReadTable},
        {"configure", false, Command::WriteTableEntry}, {"selftest", false, Command::SetMode},
        {"identify", true, Command::Version},           {"backup", true, Command::ReadTable},
        {"configure", true, Command::WriteTableEntry},  {"selftest", true, Command::SetMode},
    };
    // As many CAN units at once as the bus has interfaces.
    QVector<Pull> batch;
    int canUnits = 0;
    int batches = 0;
    for (const Pull& pull : pulls) {
        if (pull.can && canUnits == kCanInterfaces.size()) {
            runStation(batch, QStringLiteral("pull%1").arg(++batches));
            batch.clear();
            canUnits = 0;
        }
        canUnits += pull.can ? 1 : 0;
        batch << pull;
    }
    runStation(batch, QStringLiteral("pull%1").arg(++batches));
}

void TestStationLinkLoss::runStation(const QVector<Pull>& pulls, const QString& name) {
    if (QTest::currentTestFailed())
        return;
    const QString db = m_dir.filePath(name + ".db");
    QStringList args{"station",
                     "run",
                     m_dir.filePath("pull.json"),
                     "--db",
                     db,
                     "--plugin",
                     "virtualcan",
                     "--unit-timeout",
                     QString::number(kUnitTimeoutSeconds)};
    std::vector<std::unique_ptr<SimulatorProcess>> sims;
    // The virtual bus lives in the first process that joins it. A module that nobody addresses
    // holds it, so a pulled module does not take the other units' bus with it.
    if (std::any_of(pulls.cbegin(), pulls.cend(), [](const Pull& pull) { return pull.can; })) {
        sims.push_back(std::make_unique<SimulatorProcess>(
            QStringList{"--can", "--can-id", "999", "--no-stream"}));
        QVERIFY(sims.back()->start());
    }
    QStringList links;
    int channel = 0;
    for (const Pull& pull : pulls) {
        QStringList simArgs{"--static", "--unplug-on-command", QString::number(pull.command)};
        if (pull.can)
            simArgs << "--can"
                    << "--can-interface" << kCanInterfaces[channel];
        else
            simArgs << "--serial";
        sims.push_back(std::make_unique<SimulatorProcess>(simArgs));
        QVERIFY(sims.back()->start());
        links << (pull.can ? QStringLiteral("--can 0x5%1 --plugin virtualcan").arg(1 + channel++)
                           : "--serial " + sims.back()->serialPath());
        args << "--link" << (pull.can ? QStringLiteral("can:0x5%1").arg(channel) : sims.back()->serialPath());
    }
    const CliRun run = runCli(args, kStationTimeoutMs);
    QCOMPARE(run.exitCode, 1);
    for (int i = 0; i < pulls.size(); ++i) {
        const QString verdict = QStringLiteral("unit %1 (%2) FAIL LINK_LOST").arg(i + 1).arg(links[i]);
        QVERIFY2(run.out.split('\n').contains(verdict),
                 qPrintable(pulls[i].step + ": " + verdict + " not in:\n" + run.out + run.err));
    }
    StationStore store;
    QString why;
    QVERIFY2(store.openLocal(db, &why), qPrintable(why));
    const QVector<StationRun> runs = store.runsSince({});
    QCOMPARE(runs.size(), pulls.size());
    for (const StationRun& r : runs) {
        const int unit = links.indexOf(r.link);
        QVERIFY2(unit >= 0, qPrintable(r.link));
        QCOMPARE(r.status + ' ' + r.reason, QString("FAIL LINK_LOST"));
        QVERIFY(r.ended.isValid());
        // The step the adapter was pulled in failed, and no other (steps begun in the same
        // millisecond have no order of their own).
        QStringList failed;
        for (const QStringList& step : store.steps(r.id)) {
            if (step.value(1) != "PASS" && step.value(1) != "SKIP")
                failed << step.mid(0, 3).join(' ');
        }
        QCOMPARE(failed, QStringList{pulls[unit].step + " FAIL LINK_LOST"});
    }
}

QTEST_GUILESS_MAIN(TestStationLinkLoss)
#include "tst_stationlinkloss.moc"
