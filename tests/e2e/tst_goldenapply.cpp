// Golden tables brought to a module through the real serial panel, link worker and hubs against
// the module simulator on a pseudo-terminal: the comparison counts exactly the differences (codes
// at any tolerance, float noise never), a write changes only the ticked rows and reads back, and
// the backup before an upgrade lands where it belongs and parses back as the table export.

#include "core/goldentable.h"
#include "core/parameterfile.h"
#include "link/goldenapply.h"
#include "link/parameterbackup.h"
#include "link/parameterservice.h"
#include "modulesimulator.h"
#include "support/servedlink.h"
#include "support/simulatorlink.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

namespace {

QMap<quint32, float> tableOf(const ModuleSimulator& sim) {
    QMap<quint32, float> table;
    for (int index = 0; index < 127; ++index)
        table.insert(quint32(index), sim.parameters().value(index));
    return table;
}

// The module's own table with three differences (baud rate 3 and output rate 21 one off, the
// calibration's top temperature 13 one degree up) and noise far below the tolerance on the gyro biases.
GoldenTable goldenWithThreeDifferences(const ModuleSimulator& sim) {
    QMap<quint32, float> values = tableOf(sim);
    values[3] += 1;
    values[13] += 1;
    values[21] += 1;
    for (quint32 bias : {8u, 9u, 10u})
        values[bias] = std::nextafter(values[bias], 1.0f);
    QString error;
    return GoldenTable::parse(parameterfile::fullPrecisionExport(values), &error).value_or(GoldenTable());
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

class TestGoldenApply : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void diffCountsExactlyTheDifferences_data();
    void diffCountsExactlyTheDifferences();
    void writesOnlyTheTickedRows();
    void nothingToWriteWritesNothing();
    void backupParsesBackAsTheExport();

private:
    TestEnvironment m_env;
};

void TestGoldenApply::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    TestEnvironment::shortenPacing();
}

void TestGoldenApply::diffCountsExactlyTheDifferences_data() {
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QList<quint32>>("differing");
    QTest::newRow("default tolerance") << ParameterDiff::kDefaultTolerance << QList<quint32>{3, 13, 21};
    // The temperature, a measured value, moves by less than half its size; the codes one off still differ.
    QTest::newRow("tolerance 0.5") << 0.5 << QList<quint32>{3, 21};
}

void TestGoldenApply::diffCountsExactlyTheDifferences() {
    QFETCH(double, tolerance);
    QFETCH(QList<quint32>, differing);
    SimulatorLink link;
    QVERIFY(link.connect());
    ParameterService service;
    const GoldenApply::Result result =
        GoldenApply(service, tolerance).diff(goldenWithThreeDifferences(link.simulator()));
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.before.differing(), differing);
    QVERIFY(result.written.isEmpty());
}

void TestGoldenApply::writesOnlyTheTickedRows() {
    SimulatorLink link;
    QVERIFY(link.connect());
    const float moduleRate = link.simulator().parameters().value(21);
    const GoldenTable golden = goldenWithThreeDifferences(link.simulator());
    ParameterService service;
    // Row 21 is left unticked; row 8 is ticked but matches, so it is not written.
    const GoldenApply::Result result = GoldenApply(service).apply(golden, QList<quint32>{3, 13, 8});
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.written, (QList<quint32>{3, 13}));
    QVERIFY(result.notTaken.isEmpty());
    // The diff after the read-back is empty for every ticked row; the unticked one remains.
    QCOMPARE(result.after.differing(), QList<quint32>{21});
    const ParameterTable& held = link.simulator().parameters();
    QVERIFY(sameBits(held.value(3), golden.entry(3).value));
    QVERIFY(sameBits(held.value(13), golden.entry(13).value));
    QVERIFY(sameBits(held.value(21), moduleRate));
    QVERIFY(held.crcMatches());
    QVERIFY(sameBits(result.moduleTable.value(13), golden.entry(13).value));
}

void TestGoldenApply::nothingToWriteWritesNothing() {
    SimulatorLink link;
    QVERIFY(link.connect());
    QList<quint16> commands;
    QObject::connect(&link.simulator(), &ModuleSimulator::commandReceived,
                     [&commands](quint16 id) { commands << id; });
    ParameterService service;
    const GoldenApply::Result result =
        GoldenApply(service).apply(GoldenTable::fromValues(tableOf(link.simulator())));
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.written.isEmpty());
    QVERIFY(result.after.isEqual());
    QVERIFY(!commands.contains(30004));
    QVERIFY(!commands.contains(30009));
}

void TestGoldenApply::backupParsesBackAsTheExport() {
    SimulatorLink link;
    QVERIFY(link.connect());
    QTemporaryDir dir;
    ParameterService service;
    ParameterBackup backup(service, dir.path());
    QString error;
    QVERIFY2(backup.save(&error), qPrintable(error));
    // backups/<serial number>/<date time>-<firmware version>.csv
    const QFileInfo file(backup.path());
    QVERIFY(file.exists());
    QCOMPARE(file.dir().dirName(), QString("0123456789abcdef01234567"));
    QCOMPARE(file.dir().absolutePath(), QDir(dir.filePath("0123456789abcdef01234567")).absolutePath());
    QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d-1030\\.csv$")
                 .match(file.fileName())
                 .hasMatch(),
             qPrintable(file.fileName()));
    QFile csv(backup.path());
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    QCOMPARE(lines.size(), 128); // 127 lines, each ended
    const std::optional<GoldenTable> read = GoldenTable::read(backup.path(), &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(read->entries().size(), 126);
    for (int index = 0; index < 126; ++index)
        QVERIFY(sameBits(read->entry(quint32(index)).value, link.simulator().parameters().value(index)));
}

QTEST_MAIN(TestGoldenApply)
#include "tst_goldenapply.moc"
