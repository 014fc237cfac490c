// dazirarav-cli stream reads several modules at once from one process: each row names the link it
// came from and carries that module's own sample, and each module's file holds its own stream,
// frame for frame, named by its serial number and the one start time.

#include "core/ahrsrow.h"
#include "core/protocolids.h"
#include "core/recordingsidecar.h"
#include "motionmodel.h"
#include "support/clirun.h"
#include "support/framecollector.h"
#include "support/recordedframes.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <memory>
#include <vector>

namespace {

struct Module {
    QString serialNumber;
    int rate;
};

const Module kModules[] = {{"a1a1a1a1a1a1a1a1a1a1a1a1", 200}, {"b2b2b2b2b2b2b2b2b2b2b2b2", 100}};

} // namespace

class TestCliStreamRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void twoModulesRecordedFromOneProcess();
    void aRecordingNeedsAFolder();
};

void TestCliStreamRecord::initTestCase() {
    TestEnvironment::shortenPacing();
}

void TestCliStreamRecord::twoModulesRecordedFromOneProcess() {
    std::vector<std::unique_ptr<SimulatorProcess>> sims;
    QStringList links;
    for (const Module& module : kModules) {
        sims.push_back(std::make_unique<SimulatorProcess>(QStringList{
            "--serial", "--rate", QString::number(module.rate), "--serial-number", module.serialNumber}));
        QVERIFY(sims.back()->start());
        links << "--serial" << sims.back()->serialPath();
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath("records");
    const CliRun run = runCli(QStringList{"stream", "--seconds", "2", "--record", folder} + links);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList rows = run.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first() + '\n', "link," + QString::fromLatin1(ahrsRowHeader()));

    const QStringList recordings = QDir(folder).entryList({"*.dat"}, QDir::Files, QDir::Name);
    QCOMPARE(recordings.size(), 2);
    QCOMPARE(QDir(folder).entryList({"*.json"}, QDir::Files).size(), 2);
    // One host clock: the start time after the serial number is the same in both names.
    QCOMPARE(recordings[0].section('_', 1), recordings[1].section('_', 1));

    for (int i = 0; i < 2; ++i) {
        const Module& module = kModules[i];
        const QString path = QDir(folder).filePath(recordings[i]);
        QVERIFY2(recordings[i].startsWith(module.serialNumber + "_"), qPrintable(recordings[i]));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        FrameCollector collector;
        collector.feed(file.readAll());
        QCOMPARE(collector.crcErrors(), 0);
        QVector<FrameCollector::Frame> frames;
        for (const FrameCollector::Frame& frame : collector.frames())
            if (frame.id == DeviceMessage::AhrsData)
                frames << frame;
        // Two seconds of the module's own rate, less what the open and the stop cut off.
        QVERIFY2(frames.size() >= module.rate, qPrintable(QString::number(frames.size())));
        const quint32 firstStamp = qFromLittleEndian<quint32>(frames[0].payload.constData());
        const quint64 firstSample = quint64(firstStamp) * quint64(module.rate) / 1000000;
        verifyFramesAreSamples(frames, DeviceMessage::AhrsData, firstSample,
                               [&module](quint64 sample) { return motion::ahrs(sample, module.rate); });

        // Its sidecar names its own module and link, and counts its own records.
        RecordingSidecar sidecar;
        QString error;
        QVERIFY2(RecordingSidecar::read(path, &sidecar, &error), qPrintable(error));
        QCOMPARE(sidecar.serialNumber, module.serialNumber);
        QCOMPARE(sidecar.link, "serial " + sims[i]->serialPath());
        QVERIFY(sidecar.utcEnd.isValid());
        const qint64 counted = qint64(sidecar.linkIntegrity.value("records").toDouble());
        QVERIFY2(qAbs(counted - frames.size()) <= 1,
                 qPrintable(QString("%1 %2").arg(counted).arg(frames.size())));
        QVERIFY2(run.err.contains("serial " + sims[i]->serialPath() + " " + module.serialNumber + ": "),
                 qPrintable(run.err));

        // The link's rows: two seconds of its rate less the open, each the sample its time stamp names.
        const QString linkField = "serial " + sims[i]->serialPath() + ",";
        int linkRows = 0;
        for (const QString& row : rows) {
            if (!row.startsWith(linkField))
                continue;
            ++linkRows;
            const QString values = row.mid(linkField.size()) + '\n';
            const quint64 sample = values.section(',', 0, 0).toULongLong() * quint64(module.rate) / 1000000;
            QCOMPARE(values, QString::fromLatin1(ahrsRow(motion::ahrs(sample, module.rate))));
        }
        QVERIFY2(linkRows >= module.rate, qPrintable(QString::number(linkRows)));
    }
}

void TestCliStreamRecord::aRecordingNeedsAFolder() {
    SimulatorProcess sim({"--serial"});
    QVERIFY(sim.start());
    const CliRun run = runCli(
        {"stream", "--seconds", "1", "--record", "/proc/no-folder-here", "--serial", sim.serialPath()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("/proc/no-folder-here"), qPrintable(run.err));
}

QTEST_MAIN(TestCliStreamRecord)
#include "tst_clistreamrecord.moc"
