// A recording that cannot be written, started from each page over a real link to the module
// simulator: the worker stops it and the page says so once, naming the file, and shows
// recording as off.

#include "core/protocolids.h"
#include "link/serialportmanager.h"
#include "pages/ahrs/ahrsdatawidget.h"
#include "pages/assistant/serialportassistantwidget.h"
#include "pages/imu33/imu33datawidget.h"
#include "pages/pedestrian/peoplenavmainwidget.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/simulatorlink.h"
#include "support/testenvironment.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Upper bound, in milliseconds, for each wait on the link or on a page message.
constexpr int kTimeoutMs = 10000;

enum class Page { Ahrs, Imu33, Pedestrian, Assistant };

// One page built for a table row, with what starts its recording and what reads its state back.
struct PageUnderTest {
    // Owns the page. The lambdas below capture raw pointers into it, so they are valid only while
    // this object lives.
    std::unique_ptr<QWidget> widget;
    // Performs the user action that starts recording on this page.
    std::function<void()> startRecording;
    // The slot of the served link whose recording flag must read as off after the failure.
    RecordingFiles::Slot recording;
    // What the page shows as "recording" (a pressed check box, a button text); empty: nothing to read.
    std::function<bool()> showsRecording;
};

// The AHRS page is started by a mouse click on a label, and the others by a button or check box
// click. Only the pedestrian and assistant pages get a showsRecording reader; the other two leave
// it empty.
PageUnderTest makePage(Page page) {
    PageUnderTest made;
    switch (page) {
    case Page::Ahrs: {
        auto* widget = new AHRSDataWidget;
        made.widget.reset(widget);
        made.startRecording = [widget] {
            QTest::mouseClick(widget->findChild<QLabel*>("label_record"), Qt::LeftButton);
        };
        made.recording = RecordingFiles::Main;
        break;
    }
    case Page::Imu33: {
        auto* widget = new Imu33DataWidget;
        made.widget.reset(widget);
        made.startRecording = [widget] { widget->findChild<QPushButton*>("btn_save_33imu_data")->click(); };
        made.recording = RecordingFiles::Imu33;
        break;
    }
    case Page::Pedestrian: {
        auto* widget = new PeopleNavMainWidget;
        made.widget.reset(widget);
        auto* save = widget->findChild<QPushButton*>("btn_save_data");
        made.startRecording = [save] { save->click(); };
        made.recording = RecordingFiles::PeopleNav;
        // Any button text other than its idle caption counts as recording in progress.
        made.showsRecording = [save] { return save->text() != QStringLiteral("保存数据文件"); };
        break;
    }
    case Page::Assistant: {
        auto* widget = new SerialPortAssistantWidget;
        made.widget.reset(widget);
        auto* save = widget->findChild<QCheckBox*>("checkBox_save_data");
        made.startRecording = [save] { save->click(); };
        made.recording = RecordingFiles::Assistant;
        made.showsRecording = [save] { return save->isChecked(); };
        break;
    }
    }
    return made;
}

} // namespace

// Each row makes its own page, temporary directory, prompt recorder, message log and simulator
// link.
class TestRecordingFailure : public QObject {
    Q_OBJECT
    TestEnvironment m_env;

private Q_SLOTS:
    // Resetting the process state and the served link before every row keeps a recording flag left
    // on by one row from reaching the next.
    void init() {
        m_env.resetProcessState();
        resetServedLink();
    }
    void unwritableRecordingStopsAndIsReportedOnce_data();
    void unwritableRecordingStopsAndIsReportedOnce();
};

void TestRecordingFailure::unwritableRecordingStopsAndIsReportedOnce_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("recordingMessage");
    QTest::newRow("AHRS") << int(Page::Ahrs) << int(WorkerMessage::MainRecording);
    QTest::newRow("33-IMU") << int(Page::Imu33) << int(WorkerMessage::Imu33Recording);
    QTest::newRow("pedestrian") << int(Page::Pedestrian) << int(WorkerMessage::PedestrianRecording);
    QTest::newRow("serial assistant") << int(Page::Assistant) << int(WorkerMessage::AssistantRecording);
}

void TestRecordingFailure::unwritableRecordingStopsAndIsReportedOnce() {
    QFETCH(int, page);
    QFETCH(int, recordingMessage);
    QTemporaryDir dir;
    PromptRecorder prompts;
    // The prompt returns a path inside a directory that was never created, so opening the file
    // must fail even though the name itself looks ordinary.
    prompts.chosenPath = dir.filePath("no-such-dir/run.dat");
    PageMessageLog log;
    PageUnderTest made = makePage(Page(page));
    SimulatorLink link;
    QVERIFY(link.connect());
    // Wait until the link has seen its first frame before starting, so the page accepts the
    // recording request.
    QTRY_VERIFY_WITH_TIMEOUT(SerialPortManager::instance()->servedLink()->dataSeen, kTimeoutMs);

    made.startRecording();
    // waitFor returns as soon as the first failure report arrives, while records keep streaming
    // in.
    QVERIFY(PageMessageLog::waitFor([&] { return log.count(PageMessage::RecordingFailed) > 0; }, kTimeoutMs));
    QTest::qWait(500); // more records arrive; none may be tried or reported again
    QCoreApplication::processEvents();

    const auto failures = log.withId(PageMessage::RecordingFailed);
    QCOMPARE(failures.size(), 1);
    // var1 names which recording failed, and it must match the worker message of this row's page.
    QCOMPARE(failures[0].var1.toInt(), recordingMessage);
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, QMessageBox::Warning);
    // The warning must contain the missing directory's path, so the user can tell which location
    // could not be written.
    QVERIFY2(prompts.messages[0].text.contains(dir.filePath("no-such-dir")),
             qPrintable(prompts.messages[0].text));
    // After the failure the served link's flag for this slot must be off. Where the page has an
    // indicator, that must read as off too.
    QVERIFY(!SerialPortManager::instance()->servedLink()->recording(made.recording));
    if (made.showsRecording)
        QVERIFY(!made.showsRecording());
    QVERIFY(link.disconnect());
}

QTEST_MAIN(TestRecordingFailure)
#include "tst_recordingfailure.moc"
