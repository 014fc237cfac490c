// The parameter setting dialog against the module simulator through the real hubs and worker:
// a pass with its progress and flash save, the retry question when a value is not
// acknowledged, cancelling, and the next module's bootloader announcement starting pass 2.

#include "core/pacing.h"
#include "core/protocolids.h"
#include "link/parameterservice.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "pages/paramconfig/setpromptdialog.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/simulatorlink.h"
#include "support/testclock.h"
#include "support/testenvironment.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <functional>

namespace {

constexpr int kPassTimeoutMs = 20000;

const QMap<QString, float> kThreeValues{
    {"BAUD_RATE", 460800}, {"IMU_ODR", 200}, {"LP_CONFIG_REG", 0xB0}, {"NOT_A_PARAMETER", 5}};

QString statusText(SetPromptDialog& dialog) {
    return dialog.findChild<QLabel*>("label_status")->text();
}
QPushButton* setButton(SetPromptDialog& dialog) {
    return dialog.findChild<QPushButton*>("btn_set");
}

// The write loop runs inside the button's click, in this thread: a timer watches it from
// within. Clicks "设置", lets the loop run until the condition holds or the time is up, then
// closes the dialog, which ends the loop. True when the condition held.
bool runLoopUntil(SetPromptDialog& dialog, const std::function<bool()>& condition, int timeoutMs) {
    bool held = false;
    QElapsedTimer clock;
    clock.start();
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        held = condition();
        if (held || clock.elapsed() > timeoutMs) {
            watch.stop();
            dialog.close();
        }
    });
    watch.start();
    setButton(dialog)->click();
    return held;
}

// Counts the retry questions and can press "取消" while answering one.
class RetryPrompts : public PromptRecorder {
public:
    QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override {
        if (text == "未能全部设置成功,是否重试") {
            ++retryQuestions;
            lastQuestionAt.start();
            defaultAnswer = defaultButton;
        }
        return PromptRecorder::showMessage(parent, icon, title, text, buttons, defaultButton);
    }
    int retryQuestions = 0;
    QElapsedTimer lastQuestionAt;
    QMessageBox::StandardButton defaultAnswer = QMessageBox::NoButton;
};

} // namespace

class TestSetPromptDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void refusedWithoutAModule();
    void passShowsProgressAndStores();
    void noKnownNameIsRefused();
    void unacknowledgedValueAsksToRetry_data();
    void unacknowledgedValueAsksToRetry();
    void cancelEndsThePass();
    void cancelDuringTheFlashSaveAsksNothing();
    void uploaderAnnouncementStartsTheNextPass_data();
    void uploaderAnnouncementStartsTheNextPass();

private:
    TestEnvironment m_env;
};

void TestSetPromptDialog::initTestCase() {
    QVERIFY(m_env.isValid());
}

void TestSetPromptDialog::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    // Full length unless a test shortens it: a cancel must land inside a value's or the flash
    // save's wait.
    TestEnvironment::fullLengthPacing();
    // The dialog comes from the parameter page: the worker hands it every serial read only while
    // that page is shown.
    SendDataHandleManager::instance()->setParamPageShown(true);
}

void TestSetPromptDialog::refusedWithoutAModule() {
    PromptRecorder prompts;
    SetPromptDialog dialog;
    dialog.load(kThreeValues);
    setButton(dialog)->click();
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].title, QString("错误"));
    QCOMPARE(prompts.messages[0].text, QString("未成功连接设备"));
    QCOMPARE(setButton(dialog)->text(), QString("设置"));
    QVERIFY(!dialog.isRunning());
}

void TestSetPromptDialog::passShowsProgressAndStores() {
    SimulatorLink link;
    QVERIFY(link.connect());
    PromptRecorder prompts;
    SetPromptDialog dialog;
    dialog.load(kThreeValues);
    QCOMPARE(dialog.values(), (QMap<quint32, float>{{3, 460800}, {21, 200}, {31, 0xB0}}));
    dialog.show();
    QList<int> progress;
    connect(dialog.findChild<QProgressBar*>("progressBar"), &QProgressBar::valueChanged, this,
            [&](int value) { progress << value; });

    QString passStatus;
    QString buttonText;
    quint32 nextModule = 0;
    QVERIFY(runLoopUntil(
        dialog,
        [&] {
            passStatus = statusText(dialog);
            buttonText = setButton(dialog)->text();
            nextModule = dialog.moduleNumber();
            return passStatus == "状态：第1个设置成功";
        },
        kPassTimeoutMs));
    QCOMPARE(nextModule, 2u);
    QCOMPARE(buttonText, QString("取消"));
    progress.removeAll(0);
    QCOMPARE(progress, (QList<int>{33, 66, 100}));
    QVERIFY(prompts.messages.isEmpty());
    const ParameterTable& table = link.simulator().parameters();
    QCOMPARE(table.value(3), 460800.0f);
    QCOMPARE(table.value(21), 200.0f);
    QCOMPARE(table.value(31), float(0xB0));

    // Closing ends the loop and starts the count again.
    QVERIFY(!dialog.isRunning());
    QCOMPARE(dialog.moduleNumber(), 1u);
    QCOMPARE(statusText(dialog), QString("状态：N/A"));
    QCOMPARE(setButton(dialog)->text(), QString("设置"));
}

// A pass with nothing to set would only store flash and report success: it is refused.
void TestSetPromptDialog::noKnownNameIsRefused() {
    SimulatorLink link;
    QVERIFY(link.connect());
    PromptRecorder prompts;
    SetPromptDialog dialog;
    dialog.load({{"NOT_A_PARAMETER", 1}});
    QVERIFY(dialog.values().isEmpty());
    dialog.show();
    setButton(dialog)->click();
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].text, QString("配置文件格式不正确"));
    QVERIFY(!dialog.isRunning());
    QCOMPARE(setButton(dialog)->text(), QString("设置"));
    QCOMPARE(statusText(dialog), QString("状态：N/A"));
}

void TestSetPromptDialog::unacknowledgedValueAsksToRetry_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("questions");
    QTest::newRow("Yes repeats the pass") << int(QMessageBox::Yes) << 2;
    QTest::newRow("No waits for the next module") << int(QMessageBox::No) << 1;
}

void TestSetPromptDialog::unacknowledgedValueAsksToRetry() {
    QFETCH(int, answer);
    QFETCH(int, questions);
    SimOptions options;
    options.noAck = {Command::SetParameter};
    SimulatorLink link(options);
    QVERIFY(link.connect());
    RetryPrompts prompts;
    prompts.questionAnswer = QMessageBox::StandardButton(answer);
    SetPromptDialog dialog;
    dialog.load({{"IMU_ODR", 50}});
    dialog.show();

    // Each unacknowledged pass takes the value's wait, shortened here; after No a second
    // question could only follow a second pass, which does not start within a pass and a
    // second more.
    TestEnvironment::shortenPacing();
    const qint64 passMs = Pacing::fromEnvironment().timeout(ParameterService::kValueTimeoutMs);
    QVERIFY(passMs < ParameterService::kValueTimeoutMs);
    QString passStatus;
    runLoopUntil(
        dialog,
        [&] {
            passStatus = statusText(dialog);
            return prompts.retryQuestions == 2 ||
                   (prompts.retryQuestions == 1 && prompts.lastQuestionAt.elapsed() > passMs + 1000);
        },
        kPassTimeoutMs);
    QCOMPARE(prompts.retryQuestions, questions);
    QCOMPARE(prompts.defaultAnswer, QMessageBox::Yes);
    QCOMPARE(prompts.messages.last().title, QString("警告"));
    QCOMPARE(passStatus, QString("状态：正在设置第1个"));
    QVERIFY(!prompts.shown("存储参数失败,是否重试"));
}

void TestSetPromptDialog::cancelEndsThePass() {
    SimOptions options;
    options.noAck = {Command::SetParameter};
    SimulatorLink link(options);
    QVERIFY(link.connect());
    RetryPrompts prompts;
    SetPromptDialog dialog;
    dialog.load(kThreeValues);
    dialog.show();
    QTimer::singleShot(500, &dialog, [&] {
        QCOMPARE(setButton(dialog)->text(), QString("取消"));
        setButton(dialog)->click();
    });
    setButton(dialog)->click(); // returns once the loop ended
    QVERIFY(!dialog.isRunning());
    // The module takes a value even unacknowledged: only the first one reached it.
    const ParameterTable& table = link.simulator().parameters();
    QCOMPARE(table.value(3), 460800.0f);
    QCOMPARE(table.value(21), 100.0f);
    QCOMPARE(table.value(31), float(0x22));
    QCOMPARE(prompts.retryQuestions, 0);
    QCOMPARE(setButton(dialog)->text(), QString("设置"));
    QCOMPARE(dialog.values().size(), 3);
}

void TestSetPromptDialog::cancelDuringTheFlashSaveAsksNothing() {
    SimOptions options;
    options.noAck = {Command::StoreParams};
    SimulatorLink link(options);
    QVERIFY(link.connect());
    PromptRecorder prompts;
    SetPromptDialog dialog;
    dialog.load({{"IMU_ODR", 50}});
    dialog.show();
    // The value is acknowledged (100 %): the pass now waits up to 3 s for the flash save.
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, &dialog, [&] {
        if (dialog.findChild<QProgressBar*>("progressBar")->value() == 100) {
            watch.stop();
            setButton(dialog)->click();
        }
    });
    watch.start();
    setButton(dialog)->click(); // returns once the loop ended
    QVERIFY(!watch.isActive());
    QVERIFY(!dialog.isRunning());
    QVERIFY(!prompts.shown("存储参数失败,是否重试"));
    QVERIFY(prompts.messages.isEmpty());
    QCOMPARE(setButton(dialog)->text(), QString("设置"));
}

void TestSetPromptDialog::uploaderAnnouncementStartsTheNextPass_data() {
    QTest::addColumn<int>("announceAfterMs");
    QTest::addColumn<bool>("nextPass");
    QTest::newRow("within 2000 ms: the module just configured") << 500 << false;
    QTest::newRow("after 2000 ms: the next module") << 2400 << true;
}

// The dialog's clock stands still but for the step the test gives it when the announcement
// arrives: the announcement comes announceAfterMs after the pass on the dialog's clock, at once
// in real time.
void TestSetPromptDialog::uploaderAnnouncementStartsTheNextPass() {
    QFETCH(int, announceAfterMs);
    QFETCH(bool, nextPass);
    SimOptions options;
    options.announceUploaderMs = 200;
    SimulatorLink link(options);
    QVERIFY(link.connect());
    PromptRecorder prompts;
    TestClock clock;
    // Connected before the dialog, so the clock has moved when the dialog sees the announcement.
    QByteArray bytes;
    QElapsedTimer sinceAnnouncement;
    QObject announcementWatch;
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage,
            &announcementWatch, [&](int id, const QVariant& var1, const QVariant&) {
                if (id != PageMessage::ParamPageBytes || sinceAnnouncement.isValid())
                    return;
                bytes += var1.toByteArray();
                if (bytes.contains("HC32_UPLOADER")) {
                    clock.advanceMs(announceAfterMs);
                    sinceAnnouncement.start();
                }
            });
    SetPromptDialog dialog(nullptr, clock);
    dialog.load(kThreeValues);
    dialog.show();

    // A pass the announcement starts begins within the dialog's 100 ms poll: a second without
    // one shows none is coming.
    QString lastStatus;
    quint32 nextModule = 0;
    runLoopUntil(
        dialog,
        [&] {
            lastStatus = statusText(dialog);
            nextModule = dialog.moduleNumber();
            return lastStatus == "状态：第2个设置成功" ||
                   (lastStatus == "状态：第1个设置成功" && sinceAnnouncement.isValid() &&
                    sinceAnnouncement.elapsed() > 1000);
        },
        kPassTimeoutMs);
    QVERIFY(sinceAnnouncement.isValid());
    QCOMPARE(lastStatus, nextPass ? QString("状态：第2个设置成功") : QString("状态：第1个设置成功"));
    QCOMPARE(nextModule, nextPass ? 3u : 2u);
    QVERIFY(prompts.messages.isEmpty());
}

QTEST_MAIN(TestSetPromptDialog)
#include "tst_setpromptdialog.moc"
