// The link's integrity figures and a recording's sidecar over a real link to the module
// simulator that loses and corrupts frames at known rates: the figures match what the
// simulator's sent log says became of every frame, and the sidecar carries the recording's own.

#include "app/openserialwidget.h"
#include "core/appversion.h"
#include "core/imuseries.h"
#include "core/protocolids.h"
#include "core/recordingsidecar.h"
#include "link/modulelink.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "support/pagemessagelog.h"
#include "support/servedlink.h"
#include "support/simulatorlink.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kTimeoutMs = 10000;
constexpr int kRateHz = 500;

struct SentCounts {
    quint64 intact = 0, corrupted = 0, lost = 0; // lost: dropped or unsent
};

// The fates of the measurement frames whose stamps lie in [first, last].
SentCounts countSent(const QString& path, quint32 first, quint32 last) {
    SentCounts counts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return counts;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        if (fields.size() != 3 || fields[1].toUInt() != DeviceMessage::AhrsData)
            continue;
        const quint32 stamp = fields[0].toUInt();
        if (stamp - first > last - first) // modulo 2^32, as the stamps run
            continue;
        if (fields[2] == "intact")
            ++counts.intact;
        else if (fields[2] == "corrupted")
            ++counts.corrupted;
        else
            ++counts.lost;
    }
    return counts;
}

void switchMainRecording(bool on, const QString& path) {
    SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main) = on;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(
        WorkerMessage::MainRecording, on ? QVariant(path) : QVariant(), QVariant());
}

} // namespace

class TstLinkIntegrity : public QObject {
    Q_OBJECT
    TestEnvironment m_env;

private Q_SLOTS:
    void init() {
        m_env.resetProcessState();
        resetServedLink();
    }
    void figuresMatchTheSentLogAndGoIntoTheSidecar();
};

void TstLinkIntegrity::figuresMatchTheSentLogAndGoIntoTheSidecar() {
    QTemporaryDir dir;
    const QString sentLog = dir.filePath("sent.log");
    const QString recording = dir.filePath("run.dat");
    SimOptions options;
    options.rateHz = kRateHz;
    options.dropProbability = 0.03;
    options.corruptProbability = 0.03;
    options.sentLogPath = sentLog;
    LinkIntegrityFigures figures;
    RecordingSidecar sidecar;
    QString device;
    {
        PageMessageLog log;
        SimulatorLink link(options);
        device = link.devicePath();
        QVERIFY(link.connect());
        // The sidecar names the firmware of the version message.
        QVERIFY(PageMessageLog::waitFor([&] { return log.count(PageMessage::Version) > 0; }, kTimeoutMs));
        switchMainRecording(true, recording);
        QString error;
        QTRY_VERIFY_WITH_TIMEOUT(RecordingSidecar::read(recording, &sidecar, &error), kTimeoutMs);
        QVERIFY(!sidecar.utcEnd.isValid());
        QTRY_VERIFY_WITH_TIMEOUT(link.panel().link().context()->integrity.figures().records > 1500,
                                 kTimeoutMs);
        switchMainRecording(false, QString());
        QTRY_VERIFY_WITH_TIMEOUT(
            RecordingSidecar::read(recording, &sidecar, &error) && sidecar.utcEnd.isValid(), kTimeoutMs);
        QVERIFY(link.disconnect());
        figures = link.panel().link().context()->integrity.figures();
    }
    const SentCounts sent = countSent(sentLog, figures.firstStampUs, figures.lastStampUs);
    QVERIFY(sent.corrupted > 0 && sent.lost > 0);
    QCOMPARE(figures.records, sent.intact);
    QCOMPARE(figures.missingSamples, sent.corrupted + sent.lost);
    // A corrupted frame just outside the stamps seen may have been counted too.
    QVERIFY2(figures.crcErrors >= sent.corrupted && figures.crcErrors <= sent.corrupted + 2,
             qPrintable(QString("%1 CRC errors, %2 corrupted").arg(figures.crcErrors).arg(sent.corrupted)));
    QCOMPARE(figures.samplePeriodUs, 1e6 / kRateHz);
    QVERIFY(figures.longestGapMs >= 2 * 1000.0 / kRateHz);

    QCOMPARE(sidecar.link, "serial " + device);
    QCOMPARE(sidecar.rate, QString("115200"));
    QCOMPARE(sidecar.programVersion, QString(kAppVersion));
    QVERIFY(!sidecar.firmwareVersion.isEmpty());
    QVERIFY(!sidecar.host.isEmpty());
    QVERIFY(sidecar.utcStart <= sidecar.utcEnd);
    // The figures describe the recording, from its first frame to its last, not the link since it
    // opened: its records are the recording's frames, give or take a frame cut at either end.
    ImuSeries series;
    QString error;
    QVERIFY2(ImuSeries::readRecording(recording, &series, &error), qPrintable(error));
    const double recorded = sidecar.linkIntegrity.value("records").toDouble();
    QVERIFY2(std::abs(recorded - double(series.size())) <= 2,
             qPrintable(QString("sidecar %1 records, recording %2").arg(recorded).arg(series.size())));
    QVERIFY(recorded < double(figures.records));
    const SentCounts sentWhileRecording = countSent(sentLog, series.timeUs().front(), series.timeUs().back());
    const double missing = sidecar.linkIntegrity.value("missingSamples").toDouble();
    QVERIFY2(std::abs(missing - double(sentWhileRecording.corrupted + sentWhileRecording.lost)) <= 2,
             qPrintable(QString("sidecar %1 missing, sent log %2")
                            .arg(missing)
                            .arg(sentWhileRecording.corrupted + sentWhileRecording.lost)));
    QVERIFY(sidecar.linkIntegrity.contains("crcErrors"));
}

QTEST_MAIN(TstLinkIntegrity)
#include "tst_linkintegrity.moc"
