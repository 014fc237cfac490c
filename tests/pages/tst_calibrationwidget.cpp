// The calibration page through the serial panel, the link worker and the hubs against the module
// simulator: a gyro run whose write is checked and kept, the six faces drawn as they are taken, a
// moving module that leaves the write button off, and the guard before a module is heard.

#include "core/benchcalibration.h"
#include "core/calibrationentries.h"
#include "link/calibrationrecord.h"
#include "link/serialportmanager.h"
#include "pages/calibration/calibrationwidget.h"
#include "pages/calibration/modulefacesview.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/simulatorlink.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

// Each test starts from these options and sets only what it varies: still mode, biases or the time
// per face.
SimOptions fastModule() {
    SimOptions o;
    o.serial = true;
    o.rateHz = 1000;
    return o;
}

// Returns null when no descendant of type T has that objectName, so these names must match the
// page's form exactly.
template <class T> T* child(QWidget& page, const char* name) {
    return page.findChild<T*>(QString::fromLatin1(name));
}

// Chooses the calibration and its still time, and runs it to its end.
void run(CalibrationWidget& page, int kind, double seconds) {
    // Index 0 is used below for the gyro run and index 1 for the six-face run.
    child<QComboBox>(page, "comboKind")->setCurrentIndex(kind);
    child<QDoubleSpinBox>(page, "spinSeconds")->setValue(seconds);
    // The checks that follow read the page with no waits, so the start handler must finish the
    // whole run before click() returns.
    child<QPushButton>(page, "btnStart")->click();
}

} // namespace

class TestCalibrationWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void gyroWrittenCheckedAndKept();
    void sixFacesDrawnAsTaken();
    void movingModuleLeavesTheWriteOff();
    void refusedWithoutModule();

private:
    TestEnvironment m_env;
};

// Runs before each test and clears the process state and the served link, so a module connected in
// one case is never seen by the next one, such as refusedWithoutModule.
void TestCalibrationWidget::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    TestEnvironment::shortenPacing();
}

void TestCalibrationWidget::gyroWrittenCheckedAndKept() {
    SimOptions options = fastModule();
    // Still mode lets the still check pass. movingModuleLeavesTheWriteOff leaves it out and gets
    // the other light text and no write.
    options.staticMode = true;
    options.gyroBias = {0.3, -0.2, 0.15};
    SimulatorLink link(options);
    QVERIFY(link.connect());
    CalibrationWidget page;
    QPushButton* write = child<QPushButton>(page, "btnWrite");
    // Nothing has been measured yet, so the write button starts disabled.
    QVERIFY(!write->isEnabled());

    run(page, 0, 0.5);
    QCOMPARE(child<QLabel>(page, "labelLight")->text(), QString("静止"));
    // A progress value of 100 shows that the run reached its end and did not stop part way.
    QCOMPARE(child<QProgressBar>(page, "progressBar")->value(), 100);
    QVERIFY(child<QLabel>(page, "labelResults")->text().contains("gyroX"));
    QVERIFY(write->isEnabled());

    write->click();
    QVERIFY2(child<QLabel>(page, "labelVerify")->text().contains("标定已写入并验证生效"),
             qPrintable(child<QLabel>(page, "labelVerify")->text()));
    // A successful, verified write turns the button off again.
    QVERIFY(!write->isEnabled());
    const ParameterTable& table = link.simulator().parameters();
    // The three gyro bias entries sit at consecutive ids from kGyroBiasX. Each must come within
    // 0.01 of the injected bias, so X must lie between 0.29 and 0.31.
    for (int axis = 0; axis < 3; ++axis) {
        QVERIFY(std::abs(table.value(CalibrationEntry::kGyroBiasX + axis) - options.gyroBias[size_t(axis)]) <
                0.01);
    }
    // Records are kept per module, under the default directory plus the served link's serial
    // number. Exactly one "*-gyro.json" there means one record for the one write.
    const QString records = CalibrationRecord::defaultDirectory() + "/" +
                            SerialPortManager::instance()->servedLink()->serialNumber();
    QCOMPARE(QDir(records).entryList({"*-gyro.json"}, QDir::Files).size(), 1);
    QVERIFY(child<QLabel>(page, "labelRecord")->text().contains(records));
}

void TestCalibrationWidget::sixFacesDrawnAsTaken() {
    SimOptions options = fastModule();
    options.positionSeconds = 0.5;
    options.accBias = {0.02, -0.01, 0.03};
    SimulatorLink link(options);
    QVERIFY(link.connect());
    CalibrationWidget page;
    // The page is shown so that isVisible() on the faces view can be true. isVisible() needs every
    // ancestor to be shown.
    page.show();
    run(page, 1, 0.2);
    QVERIFY(child<ModuleFacesView>(page, "facesView")->isVisible());
    // On failure the message label is printed rather than the results label, because it carries
    // the reason.
    QVERIFY2(child<QLabel>(page, "labelResults")->text().contains("accBiasX"),
             qPrintable(child<QLabel>(page, "labelMessage")->text()));
    QVERIFY(child<QPushButton>(page, "btnWrite")->isEnabled());
    QCOMPARE(child<QLabel>(page, "labelMessage")->text(), QString("测量完成，可以写入模块"));
}

void TestCalibrationWidget::movingModuleLeavesTheWriteOff() {
    SimulatorLink link(fastModule());
    QVERIFY(link.connect());
    CalibrationWidget page;
    run(page, 0, 0.5);
    QCOMPARE(child<QLabel>(page, "labelLight")->text(), QString("运动"));
    QCOMPARE(child<QLabel>(page, "labelMessage")->text(), QString("标定失败：模块一直在动，标定已取消"));
    QVERIFY(!child<QPushButton>(page, "btnWrite")->isEnabled());
}

void TestCalibrationWidget::refusedWithoutModule() {
    // With no SimulatorLink connected, starting must raise exactly one not-connected prompt,
    // recorded here instead of shown.
    PromptRecorder prompts;
    CalibrationWidget page;
    run(page, 0, 1);
    QCOMPARE(prompts.messages, QList<PromptRecorder::Message>{PromptRecorder::notConnectedError()});
    // The start button keeps its idle text, which shows that no run began.
    QCOMPARE(child<QPushButton>(page, "btnStart")->text(), QString("开始标定"));
}

QTEST_MAIN(TestCalibrationWidget)
#include "tst_calibrationwidget.moc"
