// A recording played back through the receive hub: a recording made from the module simulator
// over a real link replays into the same page messages, record for record, as the link gave
// live, and into the AHRS page's same read-outs at the same records; the pace follows the recording's own
// time at the chosen speed and from where it was sought; the link panels refuse to connect while a replay
// runs.

#include "app/openserialwidget.h"
#include "app/replaywidget.h"
#include "core/frames.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "link/replayplayer.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "pages/ahrs/ahrsdatawidget.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/simulatorlink.h"
#include "support/testclock.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

namespace {

constexpr int kTimeoutMs = 10000;

QByteArray bytesOf(const QVariant& record) {
    const AhrsData r = record.value<AhrsData>();
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

void switchMainRecording(bool on, const QString& path) {
    SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main) = on;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(
        WorkerMessage::MainRecording, on ? QVariant(path) : QVariant(), QVariant());
}

// count AHRS frames 10 ms apart, the time stamps crossing the u32 wrap after the 3rd.
QByteArray recordingOf(int count) {
    QByteArray bytes;
    quint32 stamp = 0xFFFFFFFFu - 25000u;
    for (int i = 0; i < count; ++i, stamp += 10000) {
        AhrsData r;
        r.time_us = stamp;
        r.roll = float(i);
        bytes += frames::buildDeviceFrame(DeviceMessage::AhrsData,
                                          QByteArray(reinterpret_cast<const char*>(&r), sizeof r));
    }
    return bytes;
}

// The AHRS page's read-outs after every record it takes. The page's clock is set to the record's
// own time before the page sees it, so what the page shows depends on the records alone, not
// on when they arrived: a live stream and its replay can then be compared record for record.
class ReadoutTrace : public QObject {
public:
    struct Shown {
        quint32 timeStamp;
        QString readouts;
        bool operator==(const Shown& o) const { return timeStamp == o.timeStamp && readouts == o.readouts; }
    };

    // Made before the page, so its clock step runs before the page takes each record.
    explicit ReadoutTrace(TestClock& clock) : m_clock(clock) {
        connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
                [this](int id, const QVariant& var1) {
                    if (id == PageMessage::AhrsRecord)
                        stepClock(var1.value<AhrsData>().time_us);
                });
    }
    // After the page exists: its read-outs are read once it has taken each record.
    void watch(AHRSDataWidget& page) {
        m_area = page.findChild<QWidget*>("widget_data_customLayout");
        connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, this,
                [this](int id, const QVariant& var1) {
                    if (id != PageMessage::AhrsRecord)
                        return;
                    QStringList texts;
                    for (const QLabel* label : m_area->findChildren<QLabel*>())
                        texts << label->text();
                    shown.append({var1.value<AhrsData>().time_us, texts.join('|')});
                });
    }

    QList<Shown> shown;

private:
    void stepClock(quint32 stamp) {
        if (m_started)
            m_sinceFirstUs += quint32(stamp - m_lastStamp); // the device clock wraps
        m_started = true;
        m_lastStamp = stamp;
        m_clock.advanceMs(1000 + qint64(m_sinceFirstUs / 1000) - m_clock.nowMs());
    }

    TestClock& m_clock;
    QWidget* m_area = nullptr;
    bool m_started = false;
    quint32 m_lastStamp = 0;
    quint64 m_sinceFirstUs = 0;
};

char* toString(const ReadoutTrace::Shown& shown) {
    return qstrdup(qPrintable(QString::number(shown.timeStamp) + " " + shown.readouts));
}

// A closed link's last records may still wait for the pages' thread: they are live ones, and
// must not reach what watches the replay.
bool takeLastLiveRecords() {
    return QTest::qWaitFor([] { return !RecvDataHandleManager::instance()->hasPending(); }, kTimeoutMs);
}

void pressRecordIcon(AHRSDataWidget& page) {
    QTest::mousePress(page.findChild<QLabel*>("label_record"), Qt::LeftButton);
}

} // namespace

class TstReplayPlayer : public QObject {
    Q_OBJECT
    TestEnvironment m_env;

private Q_SLOTS:
    void init() {
        m_env.resetProcessState();
        resetServedLink();
    }
    void replaysWhatTheLinkGaveLive();
    void replaysTheSameReadoutsAsLive();
    void paceFollowsSpeedAndSeek_data();
    void paceFollowsSpeedAndSeek();
    void panelsRefuseToConnectDuringReplay();
};

void TstReplayPlayer::replaysWhatTheLinkGaveLive() {
    QTemporaryDir dir;
    const QString path = dir.filePath("live.dat");
    QList<QByteArray> live;
    {
        SimOptions options;
        options.rateHz = 200;
        SimulatorLink link(options);
        QVERIFY(link.connect());
        QTRY_VERIFY_WITH_TIMEOUT(SerialPortManager::instance()->servedLink()->dataSeen, kTimeoutMs);
        PageMessageLog log;
        switchMainRecording(true, path);
        QVERIFY(
            PageMessageLog::waitFor([&] { return log.count(PageMessage::AhrsRecord) > 300; }, kTimeoutMs));
        switchMainRecording(false, QString());
        QTest::qWait(100);
        QVERIFY(link.disconnect());
        QVERIFY(takeLastLiveRecords());
        for (const auto& m : log.withId(PageMessage::AhrsRecord))
            live << bytesOf(m.var1);
    }
    PageMessageLog replayed;
    ReplayPlayer player;
    QString error;
    QVERIFY2(player.open(path, &error), qPrintable(error));
    QVERIFY(RecvDataHandleManager::instance()->replayRunning());
    player.setSpeed(ReplayPlayer::kAsFastAsPossible);
    QSignalSpy finished(&player, &ReplayPlayer::finished);
    player.play();
    QVERIFY(finished.wait(kTimeoutMs));
    QCoreApplication::processEvents();
    const auto records = replayed.withId(PageMessage::AhrsRecord);
    QCOMPARE(quint64(records.size()), player.frameCount());
    QCOMPARE(replayed.count(PageMessage::AhrsRecordRepeat), records.size());
    QVERIFY(records.size() > 250);
    // Every replayed record is, byte for byte, one the pages got live, in the same order.
    const int start = live.indexOf(bytesOf(records.first().var1));
    QVERIFY(start >= 0);
    for (int i = 0; i < records.size(); ++i)
        QCOMPARE(bytesOf(records[i].var1), live.value(start + i));
    QCOMPARE(player.positionUs(), player.durationUs());
    player.close();
    QVERIFY(!RecvDataHandleManager::instance()->replayRunning());
}

void TstReplayPlayer::replaysTheSameReadoutsAsLive() {
    QTemporaryDir dir;
    PromptRecorder prompts;
    prompts.chosenPath = dir.filePath("live.dat");
    QList<ReadoutTrace::Shown> live;
    {
        SimOptions options;
        options.rateHz = 200;
        options.stream = SimOptions::Stream::Off; // the stream starts once the page records
        SimulatorLink link(options);
        QVERIFY(link.connect());
        TestClock clock;
        ReadoutTrace trace(clock);
        AHRSDataWidget page(nullptr, clock);
        trace.watch(page);
        pressRecordIcon(page);
        QVERIFY(SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main));
        SerialPortManager::instance()->sendLongCommand(Command::SetMode, StreamMode::Ahrs, 0, 0, 0, 0, 0);
        QVERIFY(PageMessageLog::waitFor([&] { return trace.shown.size() >= 400; }, kTimeoutMs));
        prompts.questionAnswer = QMessageBox::Yes;
        pressRecordIcon(page);
        QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main));
        SerialPortManager::instance()->sendLongCommand(Command::SetMode, StreamMode::CommandMode, 0, 0, 0, 0,
                                                       0);
        QVERIFY(link.disconnect());
        QVERIFY(takeLastLiveRecords());
        live = trace.shown;
    }

    TestClock pageClock;
    ReadoutTrace trace(pageClock);
    AHRSDataWidget page(nullptr, pageClock);
    trace.watch(page);
    TestClock playerClock;
    ReplayPlayer player(playerClock);
    QString error;
    QVERIFY2(player.open(prompts.chosenPath, &error), qPrintable(error));
    // Nothing would write a recording of a replay: the page refuses to start one.
    const int messagesBefore = prompts.messages.size();
    pressRecordIcon(page);
    QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main));
    QCOMPARE(prompts.messages.size(), messagesBefore + 1);
    QCOMPARE(prompts.messages.last().text, QStringLiteral("正在回放记录，关闭回放窗口后才能保存数据"));

    QSignalSpy finished(&player, &ReplayPlayer::finished);
    player.play();
    while (finished.isEmpty()) {
        playerClock.advanceMs(ReplayPlayer::kTickMs);
        player.tick();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();

    QCOMPARE(quint64(trace.shown.size()), player.frameCount());
    QVERIFY(trace.shown.size() >= 400);
    QVERIFY(live.size() >= trace.shown.size());
    // The recording began with the stream: the replay's first record is the page's first live one.
    live = live.mid(0, trace.shown.size());
    QCOMPARE(trace.shown, live);
    QSet<QString> distinct;
    for (const ReadoutTrace::Shown& shown : live)
        distinct.insert(shown.readouts);
    QVERIFY2(distinct.size() >= 8, "the read-outs changed as the records went by");

    // Closing the replay ends the stream for the page as a link closing does.
    QVERIFY(page.findChild<QTimer*>("holdCheckTimer")->isActive());
    player.close();
    QCoreApplication::processEvents();
    QVERIFY(!page.findChild<QTimer*>("holdCheckTimer")->isActive());
}

void TstReplayPlayer::paceFollowsSpeedAndSeek_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<qint64>("seekUs");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<qint64>("positionUs");
    QTest::addColumn<int>("frames"); // handed over by the tick
    QTest::newRow("1x from the start") << 1.0 << qint64(0) << 100 << qint64(100000) << 11;
    QTest::newRow("4x") << 4.0 << qint64(0) << 100 << qint64(400000) << 41;
    QTest::newRow("16x after a seek") << 16.0 << qint64(2000000) << 50 << qint64(2800000) << 81;
    QTest::newRow("0.25x after a seek") << 0.25 << qint64(5005000) << 200 << qint64(5055000) << 5;
    QTest::newRow("above 16x is 16x") << 100.0 << qint64(0) << 10 << qint64(160000) << 17;
    QTest::newRow("seek past the end: the last frame")
        << 1.0 << qint64(99000000) << 10 << qint64(9990000) << 1;
}

void TstReplayPlayer::paceFollowsSpeedAndSeek() {
    QFETCH(double, speed);
    QFETCH(qint64, seekUs);
    QFETCH(int, elapsedMs);
    QFETCH(qint64, positionUs);
    QFETCH(int, frames);
    QTemporaryDir dir;
    QFile file(dir.filePath("paced.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(recordingOf(1000));
    file.close();

    TestClock clock;
    ReplayPlayer player(clock);
    QString error;
    QVERIFY2(player.open(file.fileName(), &error), qPrintable(error));
    QCOMPARE(player.durationUs(), qint64(9990000)); // 999 steps of 10 ms across the wrap
    player.setSpeed(speed);
    player.seek(seekUs);
    PageMessageLog log;
    player.play();
    clock.advanceMs(elapsedMs);
    player.tick();
    QCoreApplication::processEvents();
    QCOMPARE(player.positionUs(), positionUs);
    QCOMPARE(log.count(PageMessage::AhrsRecord), frames);
}

void TstReplayPlayer::panelsRefuseToConnectDuringReplay() {
    QTemporaryDir dir;
    QFile file(dir.filePath("r.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(recordingOf(10));
    file.close();
    PromptRecorder prompts;
    QPointer<ReplayWidget> replay = new ReplayWidget; // deletes itself when closed
    QVERIFY(replay->openFile(file.fileName()));
    SimulatorLink link;
    QVERIFY(!link.connect(1500));
    QVERIFY(!SerialPortManager::instance()->serialOpenRequested());
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(prompts.messages[0].text.contains(QStringLiteral("正在回放记录")));
    // While a link is open a replay is refused instead.
    replay->close();
    QVERIFY(!RecvDataHandleManager::instance()->replayRunning());
    QTRY_VERIFY(replay.isNull());
    QVERIFY(link.connect());
    ReplayPlayer player;
    QString error;
    QVERIFY(!player.open(file.fileName(), &error));
    QCOMPARE(error, QStringLiteral("请断开串口"));
    QVERIFY(link.disconnect());
}

QTEST_MAIN(TstReplayPlayer)
#include "tst_replayplayer.moc"
