// ctest: can-bus
// Both connection panels alive, each with a module behind it: the pages' requests, raw sends
// and recordings are served by one worker only, the one whose link opened last, and by the
// other one once that link closes; the pages hear that link's stream alone.

#include "app/openserialwidget.h"
#include "app/pcanwidget.h"
#include "core/ahrsrow.h"
#include "core/protocolids.h"
#include "core/recorddecoder.h"
#include "link/canadapter.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "modulesimulator.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/simulatorlink.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
constexpr int kTimeoutMs = 15000;

bool isConnected(const pCanWidget& panel) {
    return panel.connectButton()->property("isConnected").toBool();
}
} // namespace

class TestTwoLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void oneWorkerServesThePages();

private:
    // Reads the parameter table and waits for its end; the number of tables delivered.
    int readTable(PageMessageLog& log);

    TestEnvironment m_env;
};

void TestTwoLinks::initTestCase() {
    QVERIFY(m_env.isValid());
    pcan::setPlugin("virtualcan");
}

void TestTwoLinks::cleanupTestCase() {
    TestEnvironment::resetProcessState();
    resetServedLink();
}

int TestTwoLinks::readTable(PageMessageLog& log) {
    log.clear();
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::ParamTable,
                                                                     QVariant::fromValue(ReadParamTable));
    auto tables = [&log] {
        int ends = 0;
        for (const PageMessageLog::Message& m : log.withId(PageMessage::TableRead))
            ends += m.var1.toInt() == TableReadEvent::Table || m.var1.toInt() == TableReadEvent::CrcFailed;
        return ends;
    };
    if (!PageMessageLog::waitFor([&tables] { return tables() > 0; }, kTimeoutMs))
        return 0;
    // A second worker would answer too, over its own link; give it the time to.
    QTest::qWait(1500);
    return tables();
}

void TestTwoLinks::oneWorkerServesThePages() {
    PromptRecorder prompts;
    PageMessageLog log;

    SimOptions canOptions;
    canOptions.can = true;
    ModuleSimulator canModule(canOptions);
    QString error;
    QVERIFY2(canModule.startCan(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(canModule.isCanConnected(), kTimeoutMs);
    SimulatorLink serial;
    QVERIFY(serial.isStarted());
    int serialGets = 0;
    int canGets = 0;
    connect(&serial.simulator(), &ModuleSimulator::commandReceived, this,
            [&serialGets](quint16 id) { serialGets += id == Command::GetParameter; });
    connect(&canModule, &ModuleSimulator::commandReceived, this,
            [&canGets](quint16 id) { canGets += id == Command::GetParameter; });

    // The CAN panel first, then the serial panel: the serial link serves.
    pCanWidget canPanel;
    QCOMPARE(canPanel.adapterBox()->currentText(), QString("PCAN-USB#81"));
    QTest::qWait(130);
    canPanel.connectButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(isConnected(canPanel), kTimeoutMs);
    QVERIFY(serial.connect(kTimeoutMs));

    QCOMPARE(readTable(log), 1);

    {
        // Both modules stream, and every message says its link; the pages hear the serving one's.
        QHash<quint64, int> recordsByLink;
        int pageRecords = 0;
        QObject listener;
        connect(
            RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalLinkMessage, &listener,
            [&recordsByLink](quint64 link, int id) { recordsByLink[link] += id == PageMessage::AhrsRecord; });
        connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, &listener,
                [&pageRecords](int id) { pageRecords += id == PageMessage::AhrsRecord; });
        const quint64 serialLink = SerialPortManager::instance()->servedLink()->id();
        auto otherLinkRecords = [&recordsByLink, serialLink] {
            int records = 0;
            for (auto link = recordsByLink.cbegin(); link != recordsByLink.cend(); ++link)
                records += link.key() != serialLink ? link.value() : 0;
            return records;
        };
        QTRY_VERIFY_WITH_TIMEOUT(recordsByLink.value(serialLink) > 10 && otherLinkRecords() > 10, kTimeoutMs);
        QCOMPARE(pageRecords, recordsByLink.value(serialLink));
        QVERIFY(!recordsByLink.contains(0));
    }

    // Raw sends reach the serial module, not the one the CAN panel reached first.
    SerialPortManager::instance()->sendLongCommand(Command::GetParameter, 0, 0, 3, 0, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(serialGets > 0, kTimeoutMs);
    QCOMPARE(canGets, 0);

    // One recording file, written by the serial worker alone: the raw stream without rows.
    QTemporaryDir dir;
    const QString path = dir.filePath("two-links.dat");
    SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main) = true;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::MainRecording, path);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 4096, kTimeoutMs);
    SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main) = false;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(WorkerMessage::MainRecording);
    QTest::qWait(300);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray recorded = file.readAll();
    QVERIFY(!recorded.contains(ahrsRowHeader().left(20)));
    RecordDecoder decoder(dir.filePath("decoded.txt"), RecordDecoder::Ahrs);
    decoder.feed(reinterpret_cast<const quint8*>(recorded.constData()), quint32(recorded.size()));
    decoder.close();
    QVERIFY(decoder.okCount() > 10);
    QVERIFY2(decoder.errorCount() <= 1,
             qPrintable(QString::number(decoder.errorCount()))); // a cut first frame

    // The serial link closes while the CAN link stays open: the CAN worker serves now.
    QVERIFY(serial.disconnect(kTimeoutMs));
    serialGets = 0;
    QCOMPARE(readTable(log), 1);
    SerialPortManager::instance()->sendLongCommand(Command::GetParameter, 0, 0, 3, 0, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(canGets > 0, kTimeoutMs);
    QCOMPARE(serialGets, 0);

    // Open again, the serial link takes the pages back.
    QVERIFY(serial.connect(kTimeoutMs));
    canGets = 0;
    SerialPortManager::instance()->sendLongCommand(Command::GetParameter, 0, 0, 3, 0, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(serialGets > 0, kTimeoutMs);
    QCOMPARE(canGets, 0);
}

QTEST_MAIN(TestTwoLinks)
#include "tst_twolinks.moc"
