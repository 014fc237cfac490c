// The pedestrian navigation page: the read-outs, the track and its drawing copy, the track
// reset with its quiet second, and recording, down to a reset and a recording over a real
// link to the module simulator. The page's clock is a test clock stepped between records,
// except over the real link.

#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "motionmodel.h"
#include "pages/pedestrian/peoplenavmainwidget.h"
#include "pages/pedestrian/trackplottable.h"
#include "support/framecollector.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/recordedframes.h"
#include "support/servedlink.h"
#include "support/simulatorlink.h"
#include "support/testclock.h"
#include "support/testenvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <qcustomplot.h>

namespace {

// Drives PeopleNavMainWidget and its PedestrianTrack by emitting PedestrianRecord page messages
// through RecvDataHandleManager, then reads the page's labels, track and plot. Most tests give the
// page a TestClock and step it between records, so the read-out delay and the quiet second after a
// track reset pass on cue. The last test runs a default page over a SimulatorLink streaming the
// pedestrian walk at 100 Hz and checks the recorded file against motion::pedestrian. Messages to
// the module are observed on SendDataHandleManager's SignalSendMessageToIMU. init resets the
// process state and the served link and sets a fixed serial number.
constexpr int kTimeoutMs = 10000;
// The bytes of a track reset, checked both at the worker signal and on arrival at the simulator.
const QByteArray kTrackReset = QByteArrayLiteral("AT+PDRRESET\r\n");

// A record with only the horizontal position set, everything else left at its default.
PeopleNavPayload record(float x, float y) {
    PeopleNavPayload p;
    p.pos[0] = x;
    p.pos[1] = y;
    return p;
}

// Tests read the page right after each send, so they rely on the page handling the message before
// the emit returns.
void send(const PeopleNavPayload& data) {
    Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::PedestrianRecord,
                                                                      QVariant::fromValue(data), QVariant());
}

QString labelText(const QWidget& page, const char* name) {
    return page.findChild<QLabel*>(name)->text();
}

} // namespace

class TestPeopleNavMainWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void readoutsShowTheRecord();
    void resetEmptiesTheTrackAndIgnoresASecond();
    void resetAndRecordingRefusedBeforeAnyFrame_data();
    void resetAndRecordingRefusedBeforeAnyFrame();
    void recordingStartsAndStops();
    void drawingCopyDrawsARepeatedWalkOnce();
    void drawingCopyFollowsTheScale();
    void trackPictureFollowsTheWalkAndTheZoom();
    void resetAndRecordingOverTheLink();

private:
    TestEnvironment m_environment;
};

void TestPeopleNavMainWidget::initTestCase() {
    QVERIFY(m_environment.isValid());
}

void TestPeopleNavMainWidget::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    SerialPortManager::instance()->servedLink()->setSerialNumber("0123456789ABCDEF01234567");
}

void TestPeopleNavMainWidget::readoutsShowTheRecord() {
    TestClock clock;
    PeopleNavMainWidget page(nullptr, clock);
    QCOMPARE(labelText(page, "label_roll"), QString("ROLL: N/A"));
    QCOMPARE(labelText(page, "label"), QString("旋转角度: N/A"));
    PeopleNavPayload p;
    p.timeMs = 123456;
    p.roll100 = -1234;
    p.pitch100 = 567;
    p.yaw100 = -18000;
    p.pos[0] = 1.5f;
    p.pos[1] = -2.25f;
    p.pos[2] = 0.125f;
    p.acc[0] = 0.1f;
    p.acc[1] = -0.2f;
    p.acc[2] = 1;
    p.gyro[0] = 10;
    p.gyro[1] = -20;
    p.gyro[2] = 30.5f;
    p.temperature = 25.125f;
    p.zupt = 1;
    send(p); // starts the clock: numbers are due 0.3 s later
    QCOMPARE(labelText(page, "label_roll"), QString("ROLL: N/A"));
    // Just past 300 ms, so the second record is the first one shown.
    clock.advanceMs(301);
    send(p);
    // Angles arrive in hundredths of a degree: -1234 shows as -12.340 and -18000 as -180.000. The
    // temperature keeps two decimals, so 25.125 shows as 25.13.
    const QList<QPair<const char*, QString>> expected = {
        {"label_time_ms", "TIME_MS: 123456"},
        {"label_roll", "ROLL：-12.340"},
        {"label_pitch", "PITCH：5.670"},
        {"label_yaw", "YAW：-180.000"},
        {"label_pos0", "pos[0]: 1.500"},
        {"label_pos1", "pos[1]: -2.250"},
        {"label_pos2", "pos[2]: 0.125"},
        {"label_accx", "ACCX：0.100"},
        {"label_accy", "ACCY：-0.200"},
        {"label_accz", "ACCZ：1.000"},
        {"label_gyrox", "GYROX：10.000"},
        {"label_gyroy", "GYROY：-20.000"},
        {"label_gyroz", "GYROZ：30.500"},
        {"label_temp", "TEMP：25.13"},
        {"label_zupt", "ZUPT: 1"},
    };
    for (const auto& label : expected)
        QCOMPARE(labelText(page, label.first), label.second);
    // Both records joined the track, though only the second reached the labels.
    QCOMPARE(page.track().points().size(), 2);
    QCOMPARE(page.track().lastPosition(), QPointF(1.5, -2.25));
}

void TestPeopleNavMainWidget::resetEmptiesTheTrackAndIgnoresASecond() {
    TestClock clock;
    PeopleNavMainWidget page(nullptr, clock);
    auto* plot = page.findChild<QCustomPlot*>("custom_plot");
    auto* curve = qobject_cast<TrackPlottable*>(plot->plottable(0));
    QVERIFY(curve);
    // dataSeen lets the reset button act; with it false the button only prompts, as the refusal
    // test shows.
    SerialPortManager::instance()->servedLink()->dataSeen = true;
    // 50 points run from x = 0 to 4.9 at y = 2, 10 ms apart on the test clock.
    for (int i = 0; i < 50; ++i) {
        send(record(0.1f * float(i), 2));
        clock.advanceMs(10);
    }
    QCOMPARE(page.track().points().size(), 50);
    // The automatic range is applied later, so the test polls until the x axis reaches past 4.
    QTRY_VERIFY_WITH_TIMEOUT(plot->xAxis->range().upper > 4, kTimeoutMs); // the automatic range
    // pictured() is read only after a render.
    plot->toPixmap();
    QVERIFY(curve->pictured() > 0);

    QSignalSpy toWorker(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    page.findChild<QPushButton*>("btn_clear_track")->click();
    // The reset sends exactly one raw-bytes message to the worker.
    QCOMPARE(toWorker.size(), 1);
    QCOMPARE(toWorker[0][0].toInt(), int(WorkerMessage::SendBytes));
    QCOMPARE(toWorker[0][1].toByteArray(), kTrackReset);
    QVERIFY(page.track().points().isEmpty());
    plot->toPixmap();
    QCOMPARE(curve->pictured(), 0);
    // After the reset both axes return to -1..1 and a red 0.04-wide square marks the origin.
    QCOMPARE(plot->xAxis->range(), QCPRange(-1, 1));
    QCOMPARE(plot->yAxis->range(), QCPRange(-1, 1));
    auto* marker = qobject_cast<QCPItemRect*>(plot->item(0));
    QVERIFY(marker);
    QCOMPARE(marker->topLeft->coords(), QPointF(-0.02, 0.02));
    QCOMPARE(marker->bottomRight->coords(), QPointF(0.02, -0.02));
    QCOMPARE(marker->brush().color(), QColor(Qt::red));
    QCOMPARE(labelText(page, "label"), QString());

    // The device still reports the old track for a moment: neither drawn nor shown.
    const QString shown = labelText(page, "label_pos0");
    // 99 records 10 ms apart bring the clock to 990 ms after the reset, still inside the quiet
    // second.
    for (int i = 0; i < 99; ++i) {
        clock.advanceMs(10);
        send(record(7, 7));
    }
    QCOMPARE(labelText(page, "label_pos0"), shown);
    QVERIFY(page.track().points().isEmpty());
    plot->toPixmap();
    QCOMPARE(curve->pictured(), 0);
    QTest::qWait(300); // automatic-range passes over the empty track
    QCOMPARE(plot->xAxis->range(), QCPRange(-1, 1));

    clock.advanceMs(10); // the second is over
    send(record(0.5f, 0.25f));
    // The first record after the quiet second starts the track anew with that single point.
    QCOMPARE(page.track().points(), QVector<QPointF>{QPointF(0.5, 0.25)});
    plot->toPixmap();
    QCOMPARE(curve->pictured(), 1);
    QCOMPARE(labelText(page, "label_pos0"), QString("pos[0]: 0.500"));
}

void TestPeopleNavMainWidget::resetAndRecordingRefusedBeforeAnyFrame_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("clear track") << "btn_clear_track";
    QTest::newRow("save data") << "btn_save_data";
}

// A default page with dataSeen still false from init: either button gives one not-connected
// prompt, opens no file dialog, sends nothing and starts no recording.
void TestPeopleNavMainWidget::resetAndRecordingRefusedBeforeAnyFrame() {
    QFETCH(QString, button);
    PromptRecorder prompts;
    PeopleNavMainWidget page;
    QSignalSpy toWorker(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    page.findChild<QPushButton*>(button)->click();
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0], PromptRecorder::notConnectedError());
    QVERIFY(prompts.fileCaptions.isEmpty());
    QVERIFY(toWorker.isEmpty());
    QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::PeopleNav));
}

void TestPeopleNavMainWidget::recordingStartsAndStops() {
    QTemporaryDir dir;
    PromptRecorder prompts;
    SerialPortManager::instance()->servedLink()->dataSeen = true;
    PeopleNavMainWidget page;
    auto* button = page.findChild<QPushButton*>("btn_save_data");
    QCOMPARE(button->text(), QString("保存数据文件"));
    QSignalSpy toWorker(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);

    // No path has been chosen yet, so the dialog ends cancelled: its caption is asked for, nothing
    // is sent and the button text stays.
    button->click(); // cancelled
    QCOMPARE(prompts.fileCaptions, QStringList{"保存二进制数据"});
    QVERIFY(toWorker.isEmpty());
    QCOMPARE(button->text(), QString("保存数据文件"));

    prompts.chosenPath = dir.filePath("walk.dat");
    button->click();
    QVERIFY(SerialPortManager::instance()->servedLink()->recording(RecordingFiles::PeopleNav));
    QCOMPARE(button->text(), QString("取消保存"));
    QCOMPARE(toWorker.size(), 1);
    // Starting sends the chosen path to the worker.
    QCOMPARE(toWorker[0][0].toInt(), int(WorkerMessage::PedestrianRecording));
    QCOMPARE(toWorker[0][1].toString(), prompts.chosenPath);

    button->click();
    QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::PeopleNav));
    QCOMPARE(button->text(), QString("保存数据文件"));
    QCOMPARE(toWorker.size(), 2);
    // Stopping sends the same message with an empty path.
    QCOMPARE(toWorker[1][0].toInt(), int(WorkerMessage::PedestrianRecording));
    QVERIFY(toWorker[1][1].toString().isEmpty());
    QCOMPARE(prompts.messages.size(), 0); // no confirmation on this page
}

void TestPeopleNavMainWidget::drawingCopyDrawsARepeatedWalkOnce() {
    TestClock clock;
    PedestrianTrack track(clock);
    track.setCellSize(0.05);
    constexpr int kLapSamples = 3200; // the simulator's walker: 32 s round its block at 100 Hz
    for (int lap = 0; lap < 3; ++lap) {
        for (int i = 0; i < kLapSamples; ++i) {
            // Sample n of the simulator's walk at 100 Hz; the three laps cover the same ground
            // again.
            const PeopleNavPayload p = motion::pedestrian(quint64(lap * kLapSamples + i), 100);
            track.take(p);
        }
        if (lap == 0)
            QVERIFY(track.drawn().size() > 500);
    }
    QCOMPARE(track.points().size(), 3 * kLapSamples); // every point is kept
    // 40 m of walk on a 5 cm grid: about 800 cells, drawn once whatever the laps.
    QVERIFY2(track.drawn().size() < 1000, qPrintable(QString::number(track.drawn().size())));
    // NaN entries are passed over; every other drawn point lies within the 10 m block, give or
    // take 1 cm.
    for (const QPointF& point : track.drawn()) {
        if (std::isnan(point.x()))
            continue;
        QVERIFY(point.x() >= -0.01 && point.x() <= 10.01 && point.y() >= -0.01 && point.y() <= 10.01);
    }
}

void TestPeopleNavMainWidget::drawingCopyFollowsTheScale() {
    TestClock clock;
    PedestrianTrack track(clock);
    track.setCellSize(0.001);
    // On a 1 mm grid each 1 cm step is its own cell, so all 1001 points are drawn.
    for (int i = 0; i <= 1000; ++i)
        track.take(record(0.01f * float(i), 0)); // 10 m in 1 cm steps
    QCOMPARE(track.drawn().size(), 1001);
    const int generation = track.drawnGeneration();
    track.setCellSize(0.0015); // within a factor of two: kept
    QCOMPARE(track.drawnGeneration(), generation);
    // At 10 cm the copy is rebuilt: 1001 points over 10 m fall into 100 or 101 cells, starting at
    // the origin.
    track.setCellSize(0.1);
    QVERIFY(track.drawnGeneration() != generation);
    QVERIFY(track.drawn().size() >= 100 && track.drawn().size() <= 101);
    QCOMPARE(track.drawn().first(), QPointF(0, 0));
}

// The track comes on screen from a picture that a new record only adds to; a zoom paints the
// picture again, a reset empties it.
void TestPeopleNavMainWidget::trackPictureFollowsTheWalkAndTheZoom() {
    TestClock clock;
    PeopleNavMainWidget page(nullptr, clock);
    SerialPortManager::instance()->servedLink()->dataSeen = true;
    auto* plot = page.findChild<QCustomPlot*>("custom_plot");
    auto* track = qobject_cast<TrackPlottable*>(plot->plottable(0));
    QVERIFY(track);
    // Renders the plot and tests the pixel at a plot coordinate for the green the track is drawn
    // in.
    const auto greenAt = [&](double x, double y) {
        const QImage shot = plot->toPixmap().toImage();
        const QPoint at(int(plot->xAxis->coordToPixel(x)), int(plot->yAxis->coordToPixel(y)));
        return shot.pixelColor(at) == QColor(Qt::green);
    };
    const auto walk = [&](double fromX, double toX, double y) {
        // The 1e-9 allowance keeps the last step despite rounding drift in the 0.05 increments.
        for (double x = fromX; x <= toX + 1e-9; x += 0.05) {
            send(record(float(x), float(y)));
            clock.advanceMs(10);
        }
    };
    plot->xAxis->setRange(-10, 10);
    plot->yAxis->setRange(-10, 10);
    // A walk from x = 1 to 5 at y = 2, leaving y = 6 empty.
    walk(1, 5, 2);
    QVERIFY(greenAt(3, 2));
    QVERIFY(!greenAt(3, 6));
    // Repaint count before new ground is added at the same scale.
    const int repaints = track->repaints();

    walk(-5, -1, 6); // new ground on the same scale: added to the picture
    QVERIFY(greenAt(-3, 6));
    QVERIFY(greenAt(3, 2));
    QCOMPARE(track->repaints(), repaints);

    plot->xAxis->setRange(0, 8); // a zoom: painted again at the new scale
    plot->yAxis->setRange(-2, 6);
    QVERIFY(greenAt(3, 2));
    QVERIFY(!greenAt(3, 4));
    QVERIFY(track->repaints() > repaints);
    // After the repaint the picture holds every point of the drawing copy.
    QCOMPARE(track->pictured(), page.track().drawn().size());

    page.findChild<QPushButton*>("btn_clear_track")->click();
    plot->xAxis->setRange(0, 8);
    plot->yAxis->setRange(-2, 6);
    // After the reset nothing green remains where the walk was, and the picture is empty.
    QVERIFY(!greenAt(3, 2));
    QCOMPARE(track->pictured(), 0);
}

void TestPeopleNavMainWidget::resetAndRecordingOverTheLink() {
    constexpr int kRate = 100;
    SimOptions options;
    options.rateHz = kRate;
    options.stream = SimOptions::Stream::Pedestrian;
    QTemporaryDir dir;
    PromptRecorder prompts;
    prompts.chosenPath = dir.filePath("walk.dat");
    PageMessageLog log;
    PeopleNavMainWidget page;
    SimulatorLink link(options);
    // Counts the text commands the simulator receives, so the reset can be seen arriving over the
    // link.
    QSignalSpy texts(&link.simulator(), &ModuleSimulator::textCommandReceived);
    QVERIFY(link.connect());
    QVERIFY(
        PageMessageLog::waitFor([&] { return log.count(PageMessage::PedestrianRecord) > 150; }, kTimeoutMs));

    auto* save = page.findChild<QPushButton*>("btn_save_data");
    save->click();
    QVERIFY(SerialPortManager::instance()->servedLink()->recording(RecordingFiles::PeopleNav));
    // About a second of recording, so the file is expected to hold at least half a second of
    // frames: 50 at this rate.
    QTest::qWait(1000);
    save->click();
    QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::PeopleNav));

    // The walker is 1.25 m a second from the start by now; the reset brings it back.
    QVERIFY(page.track().points().size() > 150);
    QVERIFY(page.track().lastPosition().manhattanLength() > 1);
    page.findChild<QPushButton*>("btn_clear_track")->click();
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 1, kTimeoutMs);
    QCOMPARE(texts[0][0].toByteArray(), kTrackReset);
    // resetting() holds through the quiet second, after which fresh records rebuild the track.
    QTRY_VERIFY_WITH_TIMEOUT(!page.track().resetting() && page.track().points().size() > 5, kTimeoutMs);
    QVERIFY(page.track().points().first().manhattanLength() < 1.3); // a second's walk from the origin
    QVERIFY(link.disconnect());

    QFile file(prompts.chosenPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    FrameCollector collector;
    collector.feed(file.readAll());
    const QVector<FrameCollector::Frame>& frames = collector.frames();
    // The recorded file must parse without a single CRC error.
    QCOMPARE(collector.crcErrors(), 0);
    QVERIFY2(frames.size() >= kRate / 2, qPrintable(QString::number(frames.size())));
    PeopleNavPayload first;
    std::memcpy(&first, frames[0].payload.constData(), sizeof first);
    // The sample index comes from the first frame's milliseconds: sample = timeMs × 100 / 1000, so
    // 12340 ms gives sample 1234. The frames are then checked against motion::pedestrian from that
    // sample on.
    const quint64 firstSample = first.timeMs * kRate / 1000;
    verifyFramesAreSamples(frames, DeviceMessage::PedestrianData, firstSample,
                           [](quint64 sample) { return motion::pedestrian(sample, kRate); });
}

QTEST_MAIN(TestPeopleNavMainWidget)
#include "tst_peoplenavmainwidget.moc"
