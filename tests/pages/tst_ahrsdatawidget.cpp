// The AHRS data page: the sliding curve window and the plot selections, lost-packet
// detection, and recording, down to a recording made over a real link from the module
// simulator that parses back into the simulator's own frames. The page's clock is a test
// clock stepped between records, except over the real link.

#include "app/openserialwidget.h"
#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "modulesimulator.h"
#include "motionmodel.h"
#include "pages/ahrs/ahrsdatawidget.h"
#include "support/framecollector.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/recordedframes.h"
#include "support/servedlink.h"
#include "support/testclock.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QWheelEvent>
#include <QtTest>
#include <cstring>
#include <qcustomplot.h>

namespace {

// Upper bound for the polling waits against real timers and the real link; a wait that succeeds
// returns as soon as its condition holds, so this only limits how long a failure takes.
constexpr int kTimeoutMs = 10000;
// Longer than the page's 10 ms append interval.
constexpr int kAppendSpacingMs = 12;
// Past the append interval and the plots' 20 ms refresh interval.
constexpr int kRefreshSpacingMs = 22;

// Every plotted channel and the temperature carry the same value, so whichever curves a selection
// keeps, each stored point equals the record's index; timeStamp fills only time_us, which the
// lost-packet and time-sync checks read.
AhrsData record(float value, quint32 timeStamp = 0) {
    AhrsData d;
    d.time_us = timeStamp;
    d.accX = d.accY = d.accZ = value;
    d.gyroX = d.gyroY = d.gyroZ = value;
    d.roll = d.pitch = d.yaw = value;
    d.Temperature = value;
    return d;
}

// Emits through the receive hub the same message a record from the link produces; tests read the
// page straight after this returns, so they rely on the record being handled within the emit.
void send(const AhrsData& data) {
    Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::AhrsRecord,
                                                                      QVariant::fromValue(data), 0);
}

// Reads the page's stream model rather than a plot, so the curve window can be checked apart from
// what has been drawn.
int pointCount(const AHRSDataWidget& page, int curve) {
    return page.stream().curve(curve).value.size();
}

// QPixmap has no equality operator, so icons are compared as QImage, which compares pixel content.
QImage iconImage(const QLabel* icon) {
    return icon->pixmap(Qt::ReturnByValue).toImage();
}
QImage resourceImage(const char* path) {
    return QPixmap(path).toImage();
}
// initTestCase checks that both icons load and differ; without that, the icon comparisons in the
// recording tests could pass whatever the page showed.
const char* const kRecordingIcon = ":/images/resources/images/button/dataRecording.png";
const char* const kIdleIcon = ":/images/resources/images/button/dataRecord.png";

// Keeps the name the page proposes in its save dialog.
class NamingPrompts : public PromptRecorder {
public:
    // Records the proposal, then lets the base class answer, so chosenPath still decides the
    // outcome: empty acts as a cancelled dialog.
    QString saveFileName(QWidget* parent, const QString& caption, const QString& path,
                         const QString& filter) override {
        proposed = path;
        filters << filter;
        return PromptRecorder::saveFileName(parent, caption, path, filter);
    }
    // proposed keeps only the latest proposal, while filters gathers one entry per dialog shown.
    QString proposed;
    QStringList filters;
};

} // namespace

// init() resets every process-wide singleton before each slot, so no slot depends on what an
// earlier one left in the hubs, the served link or the settings.
class TestAhrsDataWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void curveWindowHoldsTheLast500Points();
    void selectionsChooseTheGrowingCurves_data();
    void selectionsChooseTheGrowingCurves();
    void lostPacketDetection_data();
    void lostPacketDetection();
    void timeSyncShowsTheDeviceTime();
    void userZoomHoldsAutoRangeOff();
    void recordingRefusedBeforeAnyFrame();
    void recordingProposesANameInTheLastDirectory();
    void recordingStops_data();
    void recordingStops();
    void recordingFromTheSimulatorParsesBack();
    void plotTimersRunOnlyWhileTheLinkIsOpen();

private:
    QLabel* recordIcon(AHRSDataWidget& page) { return page.findChild<QLabel*>("label_record"); }

    TestEnvironment m_environment;
};

void TestAhrsDataWidget::initTestCase() {
    // Without this call the icon paths below resolve to null pixmaps and every icon comparison
    // compares two empty images.
    Q_INIT_RESOURCE(resources); // the icons live in the application library's resources
    QVERIFY(!resourceImage(kIdleIcon).isNull());
    QVERIFY(!resourceImage(kRecordingIcon).isNull());
    // The idle and recording icons must differ, or the recording tests could not tell the two
    // states apart.
    QVERIFY(resourceImage(kIdleIcon) != resourceImage(kRecordingIcon));
    QVERIFY(m_environment.isValid());
}

// Clears the hubs and the served link, then sets the serial number that recording names start
// with, and empties the stored save path so the first proposed name has no directory in front of
// it.
void TestAhrsDataWidget::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    SerialPortManager::instance()->servedLink()->setSerialNumber("0123456789ABCDEF01234567");
    SettingManager::instance().setAhrsDataSavePath(QString());
}

// 522 records 12 ms apart: the first only starts the clock, 521 become points and the window keeps
// the last 500, so every curve must hold the values 22 to 521.
void TestAhrsDataWidget::curveWindowHoldsTheLast500Points() {
    TestClock clock;
    AHRSDataWidget page(nullptr, clock);
    constexpr int kRecords = 522;
    for (int i = 0; i < kRecords; ++i) {
        // Capacity is checked after every record, not only at the end, so the window may never
        // exceed its size even briefly.
        send(record(float(i)));
        for (int c = 0; c < AhrsStream::kCurveCount; ++c)
            QVERIFY(pointCount(page, c) <= AhrsStream::kCurveCapacity);
        // 12 ms is past the 10 ms append interval, so every record after the first enters the
        // curves.
        clock.advanceMs(kAppendSpacingMs);
    }
    // The first record only starts the clock; every later one enters the curves.
    QVector<double> expected;
    for (int i = kRecords - 500; i < kRecords; ++i)
        expected << i;
    for (int c = 0; c < AhrsStream::kCurveCount; ++c) {
        QCOMPARE(pointCount(page, c), AhrsStream::kCurveCapacity);
        QCOMPARE(page.stream().curve(c).value, expected);
    }
    // Each graph on each plot must mirror the 500-point window, not just the stream model.
    for (const char* name : {"plot_accel", "plot_gyro", "plot_attitude"}) {
        auto* plot = page.findChild<QCustomPlot*>(name);
        for (int g = 0; g < plot->graphCount(); ++g)
            QCOMPARE(plot->graph(g)->dataCount(), 500);
    }

    // Reset must empty both the stream and the plots; graph 3 of the attitude plot is the one
    // carrying curve 9, the temperature.
    page.findChild<QPushButton*>("btn_reset_data")->click();
    for (int c = 0; c < AhrsStream::kCurveCount; ++c)
        QCOMPARE(pointCount(page, c), 0);
    QCOMPARE(page.findChild<QCustomPlot*>("plot_attitude")->graph(3)->dataCount(), 0);
}

// Curves are numbered 0-2 accel, 3-5 gyro, 6-8 attitude and 9 temperature; index 0 keeps a plot's
// every curve, 1 to 3 keep one axis, and attitude index 4 keeps only curve 9 while accel and gyro
// at 0 still grow 0 to 5.
void TestAhrsDataWidget::selectionsChooseTheGrowingCurves_data() {
    QTest::addColumn<int>("accel");
    QTest::addColumn<int>("gyro");
    QTest::addColumn<int>("attitude");
    QTest::addColumn<QList<int>>("growing");
    QTest::newRow("all") << 0 << 0 << 0 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("ax gx roll") << 1 << 1 << 1 << QList<int>{0, 3, 6};
    QTest::newRow("ay gy pitch") << 2 << 2 << 2 << QList<int>{1, 4, 7};
    QTest::newRow("az gz yaw") << 3 << 3 << 3 << QList<int>{2, 5, 8};
    QTest::newRow("temp grows only the temperature") << 0 << 0 << 4 << QList<int>{0, 1, 2, 3, 4, 5, 9};
}

void TestAhrsDataWidget::selectionsChooseTheGrowingCurves() {
    QFETCH(int, accel);
    QFETCH(int, gyro);
    QFETCH(int, attitude);
    QFETCH(QList<int>, growing);
    TestClock clock;
    AHRSDataWidget page(nullptr, clock);
    page.findChild<QComboBox*>("comboBox_accel_select")->setCurrentIndex(accel);
    page.findChild<QComboBox*>("comboBox_gyro_select")->setCurrentIndex(gyro);
    page.findChild<QComboBox*>("comboBox_attitude_select")->setCurrentIndex(attitude);
    // Four records 22 ms apart: the first starts the clock and the other three become points
    // (hence 3 below), each far enough apart for a plot refresh.
    for (int i = 0; i < 4; ++i) {
        send(record(float(i)));
        clock.advanceMs(kRefreshSpacingMs);
    }
    const char* plots[] = {"plot_accel", "plot_gyro", "plot_attitude"};
    for (int c = 0; c < AhrsStream::kCurveCount; ++c) {
        const bool grows = growing.contains(c);
        QCOMPARE(pointCount(page, c), grows ? 3 : 0);
        // Maps a curve to its plot and graph: curve 7 goes to plot 7/3 = 2 (attitude), graph 7%3 =
        // 1; curve 9 goes to the attitude plot's graph 3.
        const QCPGraph* graph =
            page.findChild<QCustomPlot*>(plots[c < 9 ? c / 3 : 2])->graph(c < 9 ? c % 3 : 3);
        QCOMPARE(graph->dataCount() > 0, grows);
    }
}

// Stamps are device microseconds; the rows show a wrong step is counted once when late by more
// than 200 µs (10201 counts, 10200 does not) or early by 300, and that a missing frame also counts
// one.
void TestAhrsDataWidget::lostPacketDetection_data() {
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<quint32>("step");
    QTest::addColumn<int>("lost");
    QTest::newRow("on time") << 10 << 1000000u << 10000u << 0;
    QTest::newRow("150 us late") << 10 << 1000000u << 10150u << 0;
    QTest::newRow("200 us late") << 10 << 1000000u << 10200u << 0;
    QTest::newRow("201 us late") << 10 << 1000000u << 10201u << 1;
    QTest::newRow("300 us late") << 10 << 1000000u << 10300u << 1;
    QTest::newRow("150 us early") << 10 << 1000000u << 9850u << 0;
    QTest::newRow("300 us early") << 10 << 1000000u << 9700u << 1;
    QTest::newRow("one frame missing") << 10 << 1000000u << 20000u << 1;
    QTest::newRow("5 ms frames") << 5 << 1000000u << 5000u << 0;
    // 0xFFFFFFFF - 4999 plus 10000 wraps to 5000 in quint32, and the expected count of 0 shows the
    // step is taken modulo 2^32.
    QTest::newRow("device clock wraps") << 10 << 0xFFFFFFFFu - 4999u << 10000u << 0;
}

void TestAhrsDataWidget::lostPacketDetection() {
    QFETCH(int, intervalMs);
    QFETCH(quint32, first);
    QFETCH(quint32, step);
    QFETCH(int, lost);
    TestClock clock;
    AHRSDataWidget page(nullptr, clock);
    auto* start = page.findChild<QPushButton*>("btn_lose_pkt_start");
    auto* label = page.findChild<QLabel*>("label_lose_pkt");
    QCOMPARE(label->text(), QString("丢包数：N/A"));
    start->click();
    QCOMPARE(start->text(), QString("关闭"));
    QCOMPARE(label->text(), QString("丢包数：0"));
    // The interval is set only after detection is on, so the spin box value in force at each
    // record is the row's.
    page.findChild<QSpinBox*>("spinBox_lose_pkt")->setValue(intervalMs);

    send(record(0, first)); // nothing to compare with yet
    send(record(0, first + step));
    QCOMPARE(label->text(), QString("丢包数：%1").arg(lost));
    // A third record exactly one interval on must leave the count unchanged, so a bad step is
    // counted once and not carried into the next comparison.
    send(record(0, first + step + quint32(intervalMs) * 1000));
    QCOMPARE(label->text(), QString("丢包数：%1").arg(lost));

    // Switching detection off resets the read-out to N/A rather than keeping the last count.
    start->click();
    QCOMPARE(start->text(), QString("开启"));
    QCOMPARE(label->text(), QString("丢包数：N/A"));
    send(record(0, first + 7)); // detection off: nothing counted
    QCOMPARE(label->text(), QString("丢包数：N/A"));
}

void TestAhrsDataWidget::timeSyncShowsTheDeviceTime() {
    TestClock clock;
    AHRSDataWidget page(nullptr, clock);
    auto* button = page.findChild<QPushButton*>("btn_open_time_sync_detect");
    auto* label = page.findChild<QLabel*>("label_time_sync");
    button->click();
    QCOMPARE(button->text(), QString("关闭"));
    // Read-outs refresh at 5 Hz: the first record starts the clock, each later one is shown.
    send(record(0, 999000));
    clock.advanceMs(250);
    send(record(0, 1000000));
    // The first shown stamp has nothing earlier to compare with, so the sync read-out stays N/A.
    QCOMPARE(label->text(), QString("TIME_SYNC：N/A"));
    clock.advanceMs(250);
    send(record(0, 1000500)); // within 1000 of the last shown stamp
    // The MCU read-out shows the newest raw stamp, while the sync read-out shows a UTC+8 wall
    // time.
    QCOMPARE(label->text(), QString("TIME_SYNC：1970-01-01 08:16:40.000 (UTC+8)"));
    QCOMPARE(page.findChild<QLabel*>("label_mcu_time")->text(), QString("MCU_TIME：1000500"));
    clock.advanceMs(250);
    send(record(0, 1002000)); // a jump: not in step with the last one
    // 1002000 - 1000500 = 1500, more than 1000, so the stamps are no longer in step and the
    // read-out falls back to N/A.
    QCOMPARE(label->text(), QString("TIME_SYNC：N/A"));
    button->click();
    QCOMPARE(button->text(), QString("开启"));
    QCOMPARE(label->text(), QString("TIME_SYNC：N/A"));
}

void TestAhrsDataWidget::userZoomHoldsAutoRangeOff() {
    TestClock clock;
    AHRSDataWidget page(nullptr, clock);
    // Hold time is in seconds; the later advance of 2001 ms is what passes it.
    page.findChild<QSpinBox*>("spinBox")->setValue(2); // hold the user's zoom for 2 s
    auto* plot = page.findChild<QCustomPlot*>("plot_accel");
    auto* other = page.findChild<QCustomPlot*>("plot_gyro");
    // Six records 22 ms apart give five points between 1.01 and 1.05, so a fitted axis lies within
    // (0.5, 1.5).
    for (int i = 0; i < 6; ++i) {
        send(record(1 + 0.01f * float(i)));
        clock.advanceMs(kRefreshSpacingMs);
    }
    auto fitted = [](const QCustomPlot* p) {
        return p->yAxis->range().lower > 0.5 && p->yAxis->range().upper < 1.5;
    };
    // Auto-range runs on real timers, not on the stepped clock, so this polls instead of checking
    // once.
    QTRY_VERIFY_WITH_TIMEOUT(fitted(plot) && fitted(other), kTimeoutMs);

    // Only the accel plot gets a wheel event, marking it as zoomed by the user; the gyro plot is
    // widened the same way without one, to show that a range set in code alone does not hold off
    // auto-range.
    QWheelEvent wheel(QPointF(100, 80), plot->mapToGlobal(QPoint(100, 80)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    plot->yAxis->setRange(-50, 50);
    other->yAxis->setRange(-50, 50);
    // Past several automatic-range passes and a hold check, with the page's clock standing.
    QTest::qWait(600);
    QCOMPARE(plot->yAxis->range(), QCPRange(-50, 50));
    QVERIFY(fitted(other)); // not zoomed by the user: auto-range goes on
    // The page's clock is moved just past the 2 s hold, after which auto-range must take the
    // zoomed plot back.
    clock.advanceMs(2001);
    QTRY_VERIFY_WITH_TIMEOUT(fitted(plot), kTimeoutMs);
}

void TestAhrsDataWidget::recordingRefusedBeforeAnyFrame() {
    PromptRecorder prompts;
    // Built without a test clock; no frame has been seen since init() reset the served link.
    AHRSDataWidget page;
    QSignalSpy toWorker(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    QTest::mouseClick(recordIcon(page), Qt::LeftButton);
    // Exactly one prompt, the not-connected error; no file dialog, no worker message and no
    // recording may follow it.
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0], PromptRecorder::notConnectedError());
    QVERIFY(prompts.fileCaptions.isEmpty());
    QVERIFY(toWorker.isEmpty());
    QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main));
}

void TestAhrsDataWidget::recordingProposesANameInTheLastDirectory() {
    NamingPrompts prompts;
    QSignalSpy toWorker(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    // Marks the served link as having seen data, which the record click needs to get past its
    // not-connected check.
    SerialPortManager::instance()->servedLink()->dataSeen = true;
    // The proposal must end in an underscore followed by a timestamp of the form
    // YYYY-MM-DD_hh-mm-ss.
    const QRegularExpression stamp("_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d$");
    {
        AHRSDataWidget page;
        QTest::mouseClick(recordIcon(page), Qt::LeftButton); // cancelled: chosenPath is empty
        QVERIFY(prompts.proposed.startsWith("0123456789ABCDEF01234567_"));
        QVERIFY(prompts.proposed.contains(stamp));
        QCOMPARE(prompts.fileCaptions, QStringList{"保存二进制数据"});
        QCOMPARE(prompts.filters, QStringList{"数据格式 (*.dat)"});
        QVERIFY(toWorker.isEmpty());
        QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main));
        QCOMPARE(iconImage(recordIcon(page)), resourceImage(kIdleIcon));
    }
    // Once a save path is stored, the proposal is the serial-number name joined under that
    // directory.
    SettingManager::instance().setAhrsDataSavePath("/data/runs");
    AHRSDataWidget page;
    QTest::mouseClick(recordIcon(page), Qt::LeftButton);
    QVERIFY(prompts.proposed.startsWith("/data/runs/0123456789ABCDEF01234567_"));
}

// Confirming stops the recording, declining keeps it, and a closed link stops it without asking.
void TestAhrsDataWidget::recordingStops_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("stillRecording");
    QTest::newRow("confirmed") << "Yes" << false;
    QTest::newRow("declined") << "No" << true;
    QTest::newRow("link closed") << "link closed" << false;
}

void TestAhrsDataWidget::recordingStops() {
    QFETCH(QString, how);
    QFETCH(bool, stillRecording);
    QTemporaryDir dir;
    PromptRecorder prompts;
    // The path is inside a temporary directory, so the directory stored in the settings afterwards
    // is dir.path().
    prompts.chosenPath = dir.filePath("run.dat");
    SerialPortManager::instance()->servedLink()->dataSeen = true;
    AHRSDataWidget page;
    QSignalSpy toWorker(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);

    // Starting sends one MainRecording message carrying the path, swaps the icon, shows the path
    // and stores its directory for the next proposal.
    QTest::mouseClick(recordIcon(page), Qt::LeftButton);
    QVERIFY(SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main));
    QCOMPARE(toWorker.size(), 1);
    QCOMPARE(toWorker[0][0].toInt(), int(WorkerMessage::MainRecording));
    QCOMPARE(toWorker[0][1].toString(), prompts.chosenPath);
    QCOMPARE(iconImage(recordIcon(page)), resourceImage(kRecordingIcon));
    QCOMPARE(page.findChild<QLabel*>("label_save_path")->text(), "数据保存路径: " + prompts.chosenPath);
    QCOMPARE(SettingManager::instance().ahrsDataSavePath(), dir.path());

    // A link-closed message stops recording with no question asked, so no prompt is checked on
    // this path.
    if (how == "link closed") {
        Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::PagesLinkClosed,
                                                                          QVariant(), QVariant());
    } else {
        // Preset before the click, because the confirmation question is answered from
        // questionAnswer when it is asked.
        prompts.questionAnswer = how == "Yes" ? QMessageBox::Yes : QMessageBox::No;
        QTest::mouseClick(recordIcon(page), Qt::LeftButton);
        QCOMPARE(prompts.messages.last().title, QString("确认对话框"));
        QCOMPARE(prompts.messages.last().text, QString("请确认是否停止采集数据"));
    }
    QCOMPARE(bool(SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main)),
             stillRecording);
    QCOMPARE(iconImage(recordIcon(page)), resourceImage(stillRecording ? kRecordingIcon : kIdleIcon));
    // Stopping sends a second MainRecording with an empty path; declining sends nothing more.
    QCOMPARE(toWorker.size(), stillRecording ? 1 : 2);
    if (!stillRecording) {
        QCOMPARE(toWorker[1][0].toInt(), int(WorkerMessage::MainRecording));
        QVERIFY(toWorker[1][1].toString().isEmpty());
    }
}

void TestAhrsDataWidget::recordingFromTheSimulatorParsesBack() {
    constexpr int kRate = 200;
    SimOptions options;
    options.serial = true;
    options.rateHz = kRate;
    // The simulator serves a 200 Hz stream over a serial device; startSerial returns the device
    // name, or an empty string with the reason in error.
    ModuleSimulator sim(options);
    QString error;
    const QString device = sim.startSerial(&error);
    QVERIFY2(!device.isEmpty(), qPrintable(error));
    // Lists the simulator's device among the ports the serial panel offers.
    SerialPortManager::instance()->setExtraPorts({device});

    QTemporaryDir dir;
    PromptRecorder prompts;
    prompts.chosenPath = dir.filePath("stream.dat");
    prompts.questionAnswer = QMessageBox::Yes;
    PageMessageLog log;
    AHRSDataWidget page;
    {
        // The link opened as the user opens it: the serial panel starts the worker.
        OpenSerialWidget panel;
        // The panel lists the device followed by " # ", so findText needs the suffix.
        panel.portBox()->setCurrentIndex(panel.portBox()->findText(device + " # "));
        panel.baudBox()->setCurrentIndex(panel.baudBox()->findText("115200"));
        panel.connectButton()->click();
        // Past the version answer, so the recording holds the stream alone.
        QVERIFY(PageMessageLog::waitFor(
            [&] { return log.count(PageMessage::Version) > 0 && log.count(PageMessage::AhrsRecord) > 20; },
            kTimeoutMs));

        // Recording starts only once the version answer has passed, then runs about 1.5 s, roughly
        // 300 frames at 200 Hz; the stop is confirmed by the preset Yes.
        QTest::mouseClick(recordIcon(page), Qt::LeftButton);
        QVERIFY(SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main));
        QTest::qWait(1500);
        QTest::mouseClick(recordIcon(page), Qt::LeftButton);
        QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Main));
        QTest::qWait(300); // the worker closes the file
        // A second click on the connect button closes the link before the panel is destroyed.
        panel.connectButton()->click();
    }
    // Removes the device so later tests do not see a port the destroyed simulator no longer
    // serves.
    SerialPortManager::instance()->setExtraPorts({});
    // Starting the recording raised no prompt; the single message is the question asked on stop.
    QVERIFY(prompts.messages.size() == 1); // only the stop confirmation

    QFile file(prompts.chosenPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    FrameCollector collector;
    collector.feed(bytes);
    const QVector<FrameCollector::Frame>& frames = collector.frames();
    QCOMPARE(collector.crcErrors(), 0);
    // At least half a second of frames, 100 at 200 Hz, well under the roughly 300 expected, so
    // slow scheduling does not fail the test.
    QVERIFY2(frames.size() >= kRate / 2, qPrintable(QString::number(frames.size())));

    // The raw stream alone: at most a cut frame at either end besides whole frames.
    constexpr int kFrameSize = 6 + int(sizeof(AhrsData)) + 4;
    // Bytes beyond the whole frames must be under two frame lengths: at most one partial frame at
    // the start and one at the end.
    QVERIFY(bytes.size() - frames.size() * kFrameSize < 2 * kFrameSize);
    // The payload's first four bytes are the device stamp in microseconds, little-endian.
    const quint32 firstStamp = qFromLittleEndian<quint32>(frames[0].payload.constData());
    // Turns the stamp into a sample index: a stamp of 2,500,000 µs at 200 Hz gives sample 500.
    const quint64 firstSample = quint64(firstStamp) * kRate / 1000000;
    // Compares the recorded frames with the motion model's AHRS samples, starting from the first
    // frame's sample index.
    verifyFramesAreSamples(frames, DeviceMessage::AhrsData, firstSample,
                           [](quint64 sample) { return motion::ahrs(sample, kRate); });
}

void TestAhrsDataWidget::plotTimersRunOnlyWhileTheLinkIsOpen() {
    // The auto-range and hold-check timers are found by object name, so renaming them breaks these
    // lookups.
    AHRSDataWidget page;
    auto running = [&page] {
        return page.findChild<QTimer*>("autoRangeTimer")->isActive() &&
               page.findChild<QTimer*>("holdCheckTimer")->isActive();
    };
    auto stopped = [&page] {
        return !page.findChild<QTimer*>("autoRangeTimer")->isActive() &&
               !page.findChild<QTimer*>("holdCheckTimer")->isActive();
    };
    // The first record starts both timers.
    send(record(1));
    QVERIFY(running());
    Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::PagesLinkClosed,
                                                                      QVariant(), QVariant());
    // A link-closed message must stop both timers.
    QVERIFY(stopped());
    send(record(2)); // connected again
    // Any record after the link closes starts both timers again.
    QVERIFY(running());
}

QTEST_MAIN(TestAhrsDataWidget)
#include "tst_ahrsdatawidget.moc"
