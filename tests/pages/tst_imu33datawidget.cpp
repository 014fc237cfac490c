// The 33-IMU data page: the sample gate and the 500-point series window, the plot selections,
// the refresh-rate settings, the automatic range and its switch, the read-outs of the chosen
// unit, and recording, down to a recording made over a real link from the module simulator
// that parses back into the simulator's own frames. The page's clock is a test clock stepped
// between records, except over the real link.

#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "motionmodel.h"
#include "pages/imu33/imu33datawidget.h"
#include "support/framecollector.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/recordedframes.h"
#include "support/servedlink.h"
#include "support/simulatorlink.h"
#include "support/testclock.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>
#include <qcustomplot.h>

namespace {

// Upper bound for the QTRY waits and the simulator waits; each of them returns as soon as its
// condition holds, so this only limits a failing run.
constexpr int kTimeoutMs = 10000;
// Longer than the page's 10 ms sample interval.
constexpr int kSampleSpacingMs = 12;
// Past the sample interval and the curves' 20 ms refresh interval.
constexpr int kRefreshSpacingMs = 22;

// Unit u holds u + value in every field, so the read-outs tell the units apart.
AhrsArrayData record(float value) {
    AhrsArrayData d;
    for (int u = 0; u < AhrsArrayData::kUnits; ++u) {
        // Unit 32 of record(0.25f) carries 32.25 in all seven fields, which is the number
        // readoutsShowTheChosenUnit expects on every read-out of unit 32.
        const float v = float(u) + value;
        d.units[u] = {v, v, v, v, v, v, v};
    }
    return d;
}

// Feeds the page the way the receive hub does, without a link or a worker; the tests check the
// page straight after this returns, so the page has handled the record by then.
void send(const AhrsArrayData& data) {
    Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::ArrayRecord,
                                                                      QVariant::fromValue(data), 0);
}

// Counts points in the page's stream model, not in a plot graph; the tests read the graphs
// separately where the drawn curve matters.
int pointCount(const Imu33DataWidget& page, int series) {
    return page.stream().series(series).value.size();
}

// The recording tests look for one of these two images in the record button's style sheet to tell
// recording from idle.
const char* const kRecordingImage = ":/images/resources/images/button/dataRecording.png";
const char* const kIdleImage = ":/images/resources/images/button/dataRecord.png";

} // namespace

class TestImu33DataWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void firstRecordOnlyStartsTheClock();
    void seriesWindowHoldsTheLast500Samples();
    void selectionsChooseTheGrowingSeries_data();
    void selectionsChooseTheGrowingSeries();
    void slidersSetTheRefreshRates_data();
    void slidersSetTheRefreshRates();
    void readoutsShowTheChosenUnit();
    void autoRangeOnlyGrowsAndFollowsTheSpinBox();
    void recordingRefusedBeforeAnyFrame();
    void recordingStartsAndStops();
    void recordingFromTheSimulatorParsesBack();

private:
    TestEnvironment m_environment;
};

void TestImu33DataWidget::initTestCase() {
    Q_INIT_RESOURCE(resources); // the images live in the application library's resources
    // Every later test builds pages inside this environment, so an invalid one stops the whole run
    // here.
    QVERIFY(m_environment.isValid());
}

void TestImu33DataWidget::init() {
    // Clears the process state and the served link before each test, so that recording flags, the
    // data-seen flag and stored paths from one test never reach the next.
    TestEnvironment::resetProcessState();
    resetServedLink();
    SerialPortManager::instance()->servedLink()->setSerialNumber("0123456789ABCDEF01234567");
    // Emptied so that recordingStartsAndStops proves the page itself stores the directory it
    // records to.
    SettingManager::instance().setAhrsDataSavePath(QString());
}

// The first record only fixes time zero: no series gets a point and the read-outs stay N/A. The
// second record, 12 ms later, becomes the first point at time 0.012, so point times are seconds
// since the first record.
void TestImu33DataWidget::firstRecordOnlyStartsTheClock() {
    TestClock clock;
    Imu33DataWidget page(nullptr, clock);
    send(record(1));
    for (int s = 0; s < Imu33Stream::kSeriesCount; ++s)
        QCOMPARE(pointCount(page, s), 0);
    QCOMPARE(page.findChild<QLabel*>("label_accx")->text(), QString("ACCX：N/A"));
    clock.advanceMs(kSampleSpacingMs);
    send(record(2));
    QCOMPARE(pointCount(page, 0), 1);
    QCOMPARE(page.stream().series(0).time[0], 0.012);
}

void TestImu33DataWidget::seriesWindowHoldsTheLast500Samples() {
    TestClock clock;
    Imu33DataWidget page(nullptr, clock);
    // At 12 ms apart, 502 records give 501 samples because the first only starts the clock. A
    // capacity of 500 then drops the oldest sample, which came from record 1.
    constexpr int kRecords = 502;
    for (int i = 0; i < kRecords; ++i) {
        send(record(float(i)));
        clock.advanceMs(kSampleSpacingMs);
    }
    // The first record only starts the clock; the 501st sample dropped the oldest.
    QVector<double> expected;
    // Starts at 502 - 500 = 2, so the window holds the values of records 2 to 501. Unit 0 of
    // record(i) holds i in every field.
    for (int i = kRecords - 500; i < kRecords; ++i)
        expected << i;
    // These series carry unit 0's fields directly, so their values equal the record numbers. The
    // norm series is only counted, because its values are norms and not i.
    for (int s : {0, 1, 2, 3, 4, 5, 10}) {
        QCOMPARE(pointCount(page, s), Imu33Stream::kSeriesCapacity);
        QCOMPARE(page.stream().series(s).value, expected);
    }
    QCOMPARE(pointCount(page, Imu33Stream::kAccNormSeries), Imu33Stream::kSeriesCapacity);
    // These series stay empty when nothing is selected, while the rest fill up.
    for (int s : {6, 7, 8, 11})
        QCOMPARE(pointCount(page, s), 0);
    // The drawn graph must also be capped at 500, not only the model.
    QCOMPARE(page.findChild<QCustomPlot*>("nine_imu_plot1")->graph(3)->dataCount(), 500);
}

// The rows give combo indices. Index 0 shows everything, and 1 to 3 pick one axis of each sensor.
// Accelerometer index 4 switches series 0 to 2 off and lets series 9 grow. Series 10 grows in
// every row.
void TestImu33DataWidget::selectionsChooseTheGrowingSeries_data() {
    QTest::addColumn<int>("accel");
    QTest::addColumn<int>("gyro");
    QTest::addColumn<QList<int>>("growing");
    QTest::newRow("all") << 0 << 0 << QList<int>{0, 1, 2, 3, 4, 5, 9, 10};
    QTest::newRow("ax gx") << 1 << 1 << QList<int>{0, 3, 10};
    QTest::newRow("ay gy") << 2 << 2 << QList<int>{1, 4, 10};
    QTest::newRow("az gz") << 3 << 3 << QList<int>{2, 5, 10};
    QTest::newRow("norm") << 4 << 0 << QList<int>{3, 4, 5, 9, 10};
}

void TestImu33DataWidget::selectionsChooseTheGrowingSeries() {
    QFETCH(int, accel);
    QFETCH(int, gyro);
    QFETCH(QList<int>, growing);
    TestClock clock;
    Imu33DataWidget page(nullptr, clock);
    // Two samples with everything shown, then three with the selection.
    for (int i = 0; i < 3; ++i) {
        send(record(float(i)));
        clock.advanceMs(kRefreshSpacingMs);
    }
    page.findChild<QComboBox*>("comboBox_module_27")->setCurrentIndex(accel);
    page.findChild<QComboBox*>("comboBox_module_26")->setCurrentIndex(gyro);
    for (int i = 0; i < 3; ++i) {
        send(record(float(i)));
        clock.advanceMs(kRefreshSpacingMs);
    }
    // Indexed by plotOfSeries, so the names must be listed in the order the stream numbers its
    // plots.
    const char* plots[] = {"nine_imu_plot1", "nine_imu_plot2", "nine_imu_plot3"};
    for (int s = 0; s < Imu33Stream::kSeriesCount; ++s) {
        const int plot = Imu33Stream::plotOfSeries(s);
        // A series that belongs to no plot is never filled, whatever the selection.
        if (plot < 0) {
            QCOMPARE(pointCount(page, s), 0);
            continue;
        }
        // Series no longer selected keep their old points and their graphs are not refreshed.
        QCOMPARE(pointCount(page, s), growing.contains(s) ? 5 : 2);
        const QCPGraph* graph =
            page.findChild<QCustomPlot*>(plots[plot])->graph(Imu33Stream::graphOfSeries(s));
        QCOMPARE(graph->dataCount(), growing.contains(s) ? 5 : 2);
    }
}

void TestImu33DataWidget::slidersSetTheRefreshRates_data() {
    QTest::addColumn<QString>("slider");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("curves 0") << "hs_ahrs_update_rate"
                              << "label_ahrs_rate" << 0 << "1.0hz";
    QTest::newRow("curves 1") << "hs_ahrs_update_rate"
                              << "label_ahrs_rate" << 1 << "1.0hz";
    QTest::newRow("curves 3") << "hs_ahrs_update_rate"
                              << "label_ahrs_rate" << 3 << "1.5hz";
    QTest::newRow("curves 100") << "hs_ahrs_update_rate"
                                << "label_ahrs_rate" << 100 << "50.0hz";
    // The text slider covers both ends: 0 shows 0.1hz, 50 shows 5.0hz and 100 shows 10.0hz.
    QTest::newRow("text 0") << "hs_label_update_rate"
                            << "label_rate" << 0 << "0.1hz";
    QTest::newRow("text 50") << "hs_label_update_rate"
                             << "label_rate" << 50 << "5.0hz";
    QTest::newRow("text 100") << "hs_label_update_rate"
                              << "label_rate" << 100 << "10.0hz";
}

void TestImu33DataWidget::slidersSetTheRefreshRates() {
    QFETCH(QString, slider);
    QFETCH(QString, label);
    QFETCH(int, value);
    QFETCH(QString, shown);
    // Built without a test clock; this test only reads labels, which change as soon as a slider
    // moves.
    Imu33DataWidget page;
    // The start-up labels are checked before any slider moves, so the defaults are pinned too:
    // 50.0hz for curves, 5.0hz for text and a 10s auto-range period.
    QCOMPARE(page.findChild<QLabel*>("label_ahrs_rate")->text(), QString("50.0hz"));
    QCOMPARE(page.findChild<QLabel*>("label_rate")->text(), QString("5.0hz"));
    QCOMPARE(page.findChild<QLabel*>("label_ahrs_rate_2")->text(), QString("10s"));
    auto* input = page.findChild<QSlider*>(slider);
    input->setValue(value == 0 ? 1 : 0); // away first, so the value below is a change
    input->setValue(value);
    QCOMPARE(page.findChild<QLabel*>(label)->text(), shown);
}

void TestImu33DataWidget::readoutsShowTheChosenUnit() {
    TestClock clock;
    Imu33DataWidget page(nullptr, clock);
    // Index 32 selects unit 32. The combo's index and the unit number are the same, as the
    // stream's selectedUnit shows.
    page.findChild<QComboBox*>("comboBox_module_9imu_select")->setCurrentIndex(32);
    QCOMPARE(page.stream().selectedUnit(), 32);
    // This first record only starts the clock and is never shown, so every read-out below must
    // come from the second record, which holds 32.25.
    send(record(0.5f));
    clock.advanceMs(201); // past the numbers' 5 Hz interval
    send(record(0.25f));
    // The six axis read-outs use three decimals, so they read 32.250, while the temperature below
    // reads 32.25.
    const QString value = QString::number(32.25, 'f', 3);
    for (const char* caption : {"ACCX", "ACCY", "ACCZ", "GYROX", "GYROY", "GYROZ"}) {
        const QString name = QString("label_") + QString(caption).toLower();
        QCOMPARE(page.findChild<QLabel*>(name)->text(), QString(caption) + "：" + value);
    }
    QCOMPARE(page.findChild<QLabel*>("label_temp")->text(), QString("TEMP：32.25"));
    // The norm is computed in float like the page's, so that the rounding agrees: sqrt(3) × 32.25
    // is about 55.86, shown with four decimals.
    QCOMPARE(page.findChild<QLabel*>("label_acc_norm")->text(),
             "ACC_NORM：" + QString::number(double(std::sqrt(3 * 32.25f * 32.25f)), 'f', 4));
}

void TestImu33DataWidget::autoRangeOnlyGrowsAndFollowsTheSpinBox() {
    TestClock clock;
    Imu33DataWidget page(nullptr, clock);
    auto* plot = page.findChild<QCustomPlot*>("nine_imu_plot2");
    auto* spinBox = page.findChild<QSpinBox*>("spinBox");
    auto* label = page.findChild<QLabel*>("label_ahrs_rate_2");
    for (int i = 0; i < 4; ++i) {
        // Four records give three samples at 50 on unit 0, far outside the starting range.
        send(record(50)); // unit 0: angular rate 50, far outside -2 .. 2
        clock.advanceMs(kRefreshSpacingMs);
    }
    spinBox->setValue(0); // after the first record started the timers
    QCOMPARE(label->text(), QString("关闭自适应刷新"));
    // With auto range off, several real-time passes must leave the range where it started.
    QTest::qWait(400); // several automatic-range periods
    QCOMPARE(plot->yAxis->range(), QCPRange(-2, 2));

    // Turning auto range back on with a 4 s period shows "4s". The range then grows to include 50
    // but keeps its lower end at -2.
    spinBox->setValue(4);
    QCOMPARE(label->text(), QString("4s"));
    // Grown to the data, never shrunk to it: the lower end stays at -2.
    QTRY_COMPARE_WITH_TIMEOUT(plot->yAxis->range(), QCPRange(-2, 50), kTimeoutMs);

    // A wheel on the plot holds the user's range for the hold time.
    plot->yAxis->setRange(-1, 1);
    // A single 120-unit wheel step at the plot's local point. sendEvent delivers it at once, so
    // the hold starts before the next line reads the range.
    QWheelEvent wheel(QPointF(100, 80), plot->mapToGlobal(QPoint(100, 80)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    // The range is read after the wheel, because the wheel itself may have moved it away from -1
    // .. 1.
    const QCPRange zoomed = plot->yAxis->range();
    // The automatic-range passes run on real Qt timers during qWait, while the hold is measured on
    // the page's clock. While that clock stands still, the user's range must survive.
    QTest::qWait(600); // automatic-range passes and a release check, the page's clock standing
    QCOMPARE(plot->yAxis->range(), zoomed);
    // Moving the page's clock 1 ms past the 4 s hold releases it, and the next pass grows the
    // range back to the data.
    clock.advanceMs(4001);
    QTRY_VERIFY_WITH_TIMEOUT(plot->yAxis->range().upper >= 50, kTimeoutMs);
}

// The data-seen flag is left unset here. The click must stop at the not-connected message, before
// any file dialog, worker message or recording flag.
void TestImu33DataWidget::recordingRefusedBeforeAnyFrame() {
    PromptRecorder prompts;
    Imu33DataWidget page;
    QSignalSpy toWorker(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    page.findChild<QPushButton*>("btn_save_33imu_data")->click();
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0], PromptRecorder::notConnectedError());
    QVERIFY(prompts.fileCaptions.isEmpty());
    QVERIFY(toWorker.isEmpty());
    QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Imu33));
}

void TestImu33DataWidget::recordingStartsAndStops() {
    QTemporaryDir dir;
    PromptRecorder prompts;
    // Marks the link as having seen data, so that the click gets past the connection check.
    SerialPortManager::instance()->servedLink()->dataSeen = true;
    Imu33DataWidget page;
    auto* button = page.findChild<QPushButton*>("btn_save_33imu_data");
    QSignalSpy toWorker(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);

    // The recorder has no path chosen yet, so the file dialog counts as cancelled. Nothing may
    // start, and no worker message may be sent.
    button->click(); // cancelled
    QCOMPARE(prompts.fileCaptions, QStringList{"保存二进制数据"});
    QVERIFY(toWorker.isEmpty());
    QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Imu33));

    prompts.chosenPath = dir.filePath("array.dat");
    button->click();
    QVERIFY(SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Imu33));
    // Starting sends exactly one worker message, carrying the chosen file path.
    QCOMPARE(toWorker.size(), 1);
    QCOMPARE(toWorker[0][0].toInt(), int(WorkerMessage::Imu33Recording));
    QCOMPARE(toWorker[0][1].toString(), prompts.chosenPath);
    QVERIFY(button->styleSheet().contains(kRecordingImage));
    QCOMPARE(page.findChild<QLabel*>("label")->text(), "数据保存路径：" + prompts.chosenPath);
    // The setting keeps the file's directory, not the file itself.
    QCOMPARE(SettingManager::instance().ahrsDataSavePath(), dir.path());

    // Answering No to the stop question leaves recording on and sends nothing more to the worker.
    prompts.questionAnswer = QMessageBox::No;
    button->click();
    QCOMPARE(prompts.messages.last().title, QString("确认对话框"));
    QCOMPARE(prompts.messages.last().text, QString("请确认是否停止采集数据"));
    QVERIFY(SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Imu33));
    QCOMPARE(toWorker.size(), 1);

    prompts.questionAnswer = QMessageBox::Yes;
    button->click();
    QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Imu33));
    QVERIFY(button->styleSheet().contains(kIdleImage));
    QCOMPARE(toWorker.size(), 2);
    QCOMPARE(toWorker[1][0].toInt(), int(WorkerMessage::Imu33Recording));
    // Stopping sends the same message type again, but with an empty path.
    QVERIFY(toWorker[1][1].toString().isEmpty());
}

void TestImu33DataWidget::recordingFromTheSimulatorParsesBack() {
    constexpr int kRate = 100;
    // The simulator streams array records at 100 Hz.
    SimOptions options;
    options.rateHz = kRate;
    options.stream = SimOptions::Stream::Array;
    QTemporaryDir dir;
    PromptRecorder prompts;
    prompts.chosenPath = dir.filePath("array.dat");
    prompts.questionAnswer = QMessageBox::Yes;
    PageMessageLog log;
    Imu33DataWidget page;
    {
        SimulatorLink link(options);
        QVERIFY(link.connect());
        // Waits until the version message and more than 20 array records have come through the
        // real link and hubs before touching the page.
        QVERIFY(PageMessageLog::waitFor(
            [&] { return log.count(PageMessage::Version) > 0 && log.count(PageMessage::ArrayRecord) > 20; },
            kTimeoutMs));
        // The page draws only after its first record has started the clock, so these points show
        // the live stream has reached the plot.
        QTRY_VERIFY_WITH_TIMEOUT(page.stream().series(0).time.size() > 10,
                                 kTimeoutMs); // the live stream is drawn
        auto* button = page.findChild<QPushButton*>("btn_save_33imu_data");
        button->click();
        QVERIFY(SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Imu33));
        // About one second of recording at 100 Hz, roughly 100 frames. The check below asks for
        // only half of that, to allow for timing.
        QTest::qWait(1000);
        button->click();
        QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Imu33));
        QTest::qWait(300); // the worker closes the file
        // The link lives in this block, so it is torn down before the file is read.
        QVERIFY(link.disconnect());
    }

    QFile file(prompts.chosenPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    FrameCollector collector;
    collector.feed(file.readAll());
    const QVector<FrameCollector::Frame>& frames = collector.frames();
    // The file is split into frames by the collector; any CRC failure means the recorded bytes
    // were not the frames as sent.
    QCOMPARE(collector.crcErrors(), 0);
    QVERIFY2(frames.size() >= kRate / 2, qPrintable(QString::number(frames.size())));
    AhrsArrayData first;
    std::memcpy(&first, frames[0].payload.constData(), sizeof first);
    const quint64 firstSample = first.tail; // the simulator numbers its array records here
    // Each frame is compared with the simulator's own motion model, counting samples from the
    // first frame's number, so a recording that began mid-stream still lines up.
    verifyFramesAreSamples(frames, DeviceMessage::ArrayData, firstSample,
                           [](quint64 sample) { return motion::array(sample, kRate); });
}

QTEST_MAIN(TestImu33DataWidget)
#include "tst_imu33datawidget.moc"
