// The parameter configuration page: reading and writing the module's user parameters against
// the module simulator through the real hubs and worker, the refusals of a write, how received
// values are shown, the coordinate chooser, the import of a parameter file and the table export.

#include "core/metatypes.h"
#include "core/payloadrecords.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "pages/paramconfig/coordparamsset.h"
#include "pages/paramconfig/imuparameterconfigwidget.h"
#include "pages/paramconfig/imuparameterform.h"
#include "pages/paramconfig/setpromptdialog.h"
#include "support/frontpage.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/simulatorlink.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCodec>
#include <QtTest>

using namespace AxleD;

namespace {

// Upper bound for the round trips to the simulator; the QTRY checks return as soon as their text
// appears.
constexpr int kTimeoutMs = 15000;
// Longer than the 500 ms between two read or two write clicks.
constexpr int kClickSpacingMs = 520;

QComboBox* combo(QWidget& page, const char* name) {
    return page.findChild<QComboBox*>(name);
}
QLabel* status(QWidget& page) {
    return page.findChild<QLabel*>("label_status");
}

void clickSpaced(QWidget& page, const char* button) {
    // The wait comes before the click, so every click, even the first after a page is built, falls
    // outside the page's 500 ms gap.
    QTest::qWait(kClickSpacingMs);
    page.findChild<QPushButton*>(button)->click();
}

void sendParameters(const ImuParamData& record) {
    // Feeds the page the way the receive hub does. receivedValuesAreShown shows that only an
    // active page takes it in.
    Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::ParamSet,
                                                                      QVariant::fromValue(record), 0);
}

// Only six fields are set. Zero-bias 10 and stream state 1 are the values the page shows as "开启"
// and "AHRS数据流", and 101 is the coordinate code of the default +Ux +Uy +Uz.
ImuParamData parameters(float baud, float updateRate, float filterCode, float coordinateCode = 101) {
    ImuParamData record;
    record.values[ImuParameterForm::BaudRate] = baud;
    record.values[ImuParameterForm::GyroBiasAuto] = 10;
    record.values[ImuParameterForm::UpdateRate] = updateRate;
    record.values[ImuParameterForm::StreamState] = 1;
    record.values[ImuParameterForm::FilterCode] = filterCode;
    record.values[ImuParameterForm::CoordinateCode] = coordinateCode;
    return record;
}

// Lists the items in order, so a test can compare the whole list, including any entry the page
// inserts.
QStringList entries(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// The worker messages a page sends, by type.
QList<QList<QVariant>> sent(const QSignalSpy& spy, int type) {
    QList<QList<QVariant>> list;
    // A spy sees every worker message the page sends, so the tests filter by type before counting
    // writes or table requests.
    for (const QList<QVariant>& message : spy)
        if (message.at(0).toInt() == type)
            list << message;
    return list;
}

// A combo as the form sees it: current index, number of items and the shown text. The last index
// is the custom entry, whose text is whatever was typed, as with index 7 of the 8 baud entries.
ImuParameterForm::Choice choice(int index, int count, const QString& text) {
    return {index, count, text};
}

// A form that passes every check: AHRS stream, 460800 baud, zero-bias on, 200 Hz, two filters.
ImuParameterForm::Form writableForm() {
    ImuParameterForm::Form form;
    form.streamState = choice(2, 5, "AHRS数据流");
    form.baud = choice(4, 8, "460800");
    form.gyroBias = choice(2, 3, "开启");
    form.updateRate = choice(5, 9, "200");
    form.accelFilter = choice(4, 13, "LPF_IIR_5Hz");
    form.gyroFilter = choice(7, 13, "LPF_IIR_20Hz");
    return form;
}

} // namespace

// Needed so that addColumn and QFETCH can carry a whole form as test data.
Q_DECLARE_METATYPE(ImuParameterForm::Form)

class TestImuParameterConfigWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void writeRefusals_data();
    void writeRefusals();
    void writeRecord();
    void readFillsEveryWidget();
    void writeReachesTheModule();
    void receivedValuesAreShown_data();
    void receivedValuesAreShown();
    void customEntriesAreEditable();
    void coordinateChooser_data();
    void coordinateChooser();
    void importRules_data();
    void importRules();
    void importRefusals();
    void exportParsesBackAsGbk();
    void exportToAnUnwritableDirectoryFails();

private:
    TestEnvironment m_env;
};

void TestImuParameterConfigWidget::initTestCase() {
    Q_INIT_RESOURCE(resources);
    QVERIFY(m_env.isValid());
}

void TestImuParameterConfigWidget::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
}

// The checks run in a fixed order and only the first failure is reported. The order is stream,
// baud, typed baud digits, zero-bias, typed rate digits, the 115200 rate limit and then both
// filters. An empty refusal means the form is accepted, and index 0 ("N/A") counts as nothing
// chosen.
void TestImuParameterConfigWidget::writeRefusals_data() {
    using Form = ImuParameterForm::Form;
    QTest::addColumn<Form>("form");
    QTest::addColumn<QString>("refusal");

    Form nothing;
    nothing.streamState = choice(0, 5, "N/A");
    nothing.baud = choice(0, 8, "N/A");
    nothing.gyroBias = choice(0, 3, "N/A");
    nothing.updateRate = choice(0, 9, "N/A");
    nothing.accelFilter = choice(0, 13, "N/A");
    nothing.gyroFilter = choice(0, 13, "N/A");
    QTest::newRow("nothing chosen: stream first") << nothing << "请选择初始数据流模式";

    Form f = nothing;
    f.streamState = writableForm().streamState;
    QTest::newRow("then the baud") << f << "请选择波特率";
    f.baud = choice(7, 8, "12a00");
    QTest::newRow("custom baud not digits") << f << "请保证输入自定义波特率为纯数字";
    f.baud = choice(7, 8, "Custom");
    // The placeholder text "Custom" fails the digits check like any other non-number.
    QTest::newRow("custom baud untyped") << f << "请保证输入自定义波特率为纯数字";
    f.baud = choice(7, 8, "115200");
    QTest::newRow("then the zero-bias") << f << "请选自动扣陀螺零偏开关值";
    f.gyroBias = choice(-1, 3, "");
    // Index -1 with no text counts as unchosen, just like "N/A".
    QTest::newRow("zero-bias showing nothing") << f << "请选自动扣陀螺零偏开关值";
    f.gyroBias = choice(1, 3, "关闭");
    f.updateRate = choice(8, 9, "2OO");
    QTest::newRow("custom rate not digits") << f << "请保证输入自定义更新率为纯数字";
    f.updateRate = choice(8, 9, "200");
    // The rate limit applies whether 200 was typed at the custom index or picked from the list.
    QTest::newRow("115200 with a custom 200 Hz") << f << "115200最大ODR只支持100Hz";
    f.updateRate = choice(5, 9, "200");
    QTest::newRow("115200 with 200 Hz") << f << "115200最大ODR只支持100Hz";
    f.updateRate = choice(4, 9, "100");
    QTest::newRow("115200 with 100 Hz: then the filters") << f << "请选择滤波器";
    f.accelFilter = choice(3, 13, "LPF_IIR_2Hz");
    QTest::newRow("gyro filter missing") << f << "请选择滤波器";
    f.accelFilter = choice(0, 13, "N/A");
    f.gyroFilter = choice(3, 13, "LPF_IIR_2Hz");
    QTest::newRow("accelerometer filter missing") << f << "请选择滤波器";
    f.accelFilter = choice(3, 13, "LPF_IIR_2Hz");
    QTest::newRow("115200 with 100 Hz accepted") << f << "";
    QTest::newRow("460800 with 200 Hz accepted") << writableForm() << "";
    f = writableForm();
    f.updateRate = choice(0, 9, "N/A");
    // An unchosen update rate is the one missing field that is not refused, even at 460800.
    QTest::newRow("an unchosen rate is no refusal") << f << "";
}

void TestImuParameterConfigWidget::writeRefusals() {
    QFETCH(ImuParameterForm::Form, form);
    QFETCH(QString, refusal);
    // refusal is a pure function of the form, so these rows need no page.
    QCOMPARE(ImuParameterForm::refusal(form), refusal);
}

void TestImuParameterConfigWidget::writeRecord() {
    ImuParameterForm::Form form = writableForm();
    form.gyroBiasValues[0] = "0.5";
    form.gyroBiasValues[2] = "-1.25";
    form.installAngles[1] = "3";
    form.canId = "17";
    form.coordinateCode = 103;
    ImuParamData record = ImuParameterForm::record(form);
    // Index 2 to 4 hold the zero-bias values and 5 to 7 the install angles; unset ones are 0. Then
    // come rate 200, stream state 1 for the AHRS stream, the filter code, CAN id 17 and coordinate
    // code 103. The filter code puts the accelerometer index minus one in the high nibble and the
    // gyro index minus one in the low nibble: indices 4 and 7 give 3 × 16 + 6 = 54.
    const float expected[13] = {460800, 10, 0.5f, 0, -1.25f, 0, 3, 0, 200, 1, (3 * 16 + 6), 17, 103};
    for (int i = 0; i < 13; ++i)
        QCOMPARE(record.values[i], expected[i]);

    // Stream states: command mode and "other" are both 100; "Custom" is the typed number.
    const QList<QPair<ImuParameterForm::Choice, float>> streams{
        {choice(1, 5, "命令模式"), 100.0f}, {choice(3, 5, "其它"), 100.0f}, {choice(4, 5, "8"), 8.0f}};
    for (const auto& [stream, value] : streams) {
        form.streamState = stream;
        QCOMPARE(ImuParameterForm::record(form).values[ImuParameterForm::StreamState], value);
    }
    // Custom numbers, zero-bias off, the last filters in the low byte.
    form.baud = choice(7, 8, "256000");
    form.updateRate = choice(8, 9, "25");
    form.gyroBias = choice(1, 3, "关闭");
    form.accelFilter = choice(12, 13, "no filter");
    form.gyroFilter = choice(1, 13, "LPF_IIR_0.2Hz");
    record = ImuParameterForm::record(form);
    QCOMPARE(record.values[ImuParameterForm::BaudRate], 256000.0f);
    QCOMPARE(record.values[ImuParameterForm::UpdateRate], 25.0f);
    QCOMPARE(record.values[ImuParameterForm::GyroBiasAuto], 0.0f);
    // Accelerometer index 12 gives 11 in the high nibble and gyro index 1 gives 0, so the code is
    // 0xB0.
    QCOMPARE(record.values[ImuParameterForm::FilterCode], float(0xB0));
}

void TestImuParameterConfigWidget::readFillsEveryWidget() {
    SimOptions options;
    options.rateHz = 50;
    // Streaming is off, so reads are not competing with a running data stream.
    options.stream = SimOptions::Stream::Off; // the module starts in command mode: stream state 100
    SimulatorLink link(options);
    QVERIFY(link.connect());
    FrontPage<ImuParameterConfigWidget> page;
    // Every edit is filled with "stale", so a field the read left untouched would still show it.
    for (QLineEdit* edit : page.findChildren<QLineEdit*>())
        edit->setText("stale");

    clickSpaced(page, "button_read");
    QTRY_COMPARE_WITH_TIMEOUT(status(page)->text(), QString("状态：读取数据成功"), kTimeoutMs);

    // The simulator holds 115200 baud, 50 Hz, command mode, filter code 0x22, zero-bias on, code 101.
    QCOMPARE(combo(page, "comboBoxBaud")->currentText(), QString("115200"));
    QCOMPARE(combo(page, "comboBoxUpdate")->currentText(), QString("50"));
    QCOMPARE(combo(page, "combo_box_stream_status")->currentText(), QString("命令模式"));
    // The simulator's filter code 0x22 decodes to index 3 on both filter combos, which is
    // LPF_IIR_2Hz.
    QCOMPARE(combo(page, "comboBoxAccelLpf")->currentText(), QString("LPF_IIR_2Hz"));
    QCOMPARE(combo(page, "comboBoxGyroLpy")->currentText(), QString("LPF_IIR_2Hz"));
    QCOMPARE(combo(page, "comboBoxGyroBias")->currentText(), QString("开启"));
    QCOMPARE(page.findChild<QLineEdit*>("lineEditCoordinate")->text(), QString("101"));
    QCOMPARE(combo(page, "comboBoxXAxis")->currentText(), QString("+Ux"));
    QCOMPARE(combo(page, "comboBoxZAxis")->currentText(), QString("+Uz"));
    // The fields the read does not collect show 0, not what they held.
    for (const char* name :
         {"lineEditGyroBias_x", "lineEditGyroBias_y", "lineEditGyroBias_z", "lineEditInstallAngle_x",
          "lineEditInstallAngle_y", "lineEditInstallAngle_z", "lineEditCanId"})
        QCOMPARE(page.findChild<QLineEdit*>(name)->text(), QString("0"));
    // The hidden fields are there, only not shown.
    QVERIFY(page.findChild<QWidget*>("groupBox_other_params")->isHidden());
    QVERIFY(page.findChild<QLineEdit*>("lineEditGyroBias_x")->isHidden());
}

void TestImuParameterConfigWidget::writeReachesTheModule() {
    SimulatorLink link;
    QVERIFY(link.connect());
    PromptRecorder prompts;
    FrontPage<ImuParameterConfigWidget> page;
    QSignalSpy requests(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);

    // The indices follow the entry lists used elsewhere in these tests. The comments give the
    // entry each one selects.
    combo(page, "combo_box_stream_status")->setCurrentIndex(1); // 命令模式
    combo(page, "comboBoxBaud")->setCurrentIndex(2);            // 115200
    combo(page, "comboBoxUpdate")->setCurrentIndex(5);          // 200
    combo(page, "comboBoxAccelLpf")->setCurrentIndex(4);        // LPF_IIR_5Hz
    combo(page, "comboBoxGyroLpy")->setCurrentIndex(7);         // LPF_IIR_20Hz
    combo(page, "comboBoxGyroBias")->setCurrentIndex(1);        // 关闭
    // X = -Uy with Y = +Ux is row 2 of the coordinate table, so the write carries code 103.
    combo(page, "comboBoxXAxis")->setCurrentIndex(MinusY);
    combo(page, "comboBoxYAxis")->setCurrentIndex(PlusX);

    clickSpaced(page, "button_write");
    // The 115200 limit refuses the first write with a warning, and no write request reaches the
    // worker.
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].title, QString("警告"));
    QCOMPARE(prompts.messages[0].text, QString("115200最大ODR只支持100Hz"));
    QVERIFY(sent(requests, WorkerMessage::WriteParams).isEmpty());

    combo(page, "comboBoxUpdate")->setCurrentIndex(4); // 100
    clickSpaced(page, "button_write");
    // After switching to 100 Hz the write passes; the count stays at one, so no new prompt
    // appeared.
    QCOMPARE(prompts.messages.size(), 1);
    const auto writes = sent(requests, WorkerMessage::WriteParams);
    QCOMPARE(writes.size(), 1);
    const ImuParamData record = writes[0].at(1).value<ImuParamData>();
    // Command mode is written as stream state 100 at index 9, zero-bias off as 0, and the filter
    // indices 4 and 7 as 54. Fields the user never set stay 0.
    const float expected[13] = {115200, 0, 0, 0, 0, 0, 0, 0, 100, 100, 3 * 16 + 6, 0, 103};
    for (int i = 0; i < 13; ++i)
        QCOMPARE(record.values[i], expected[i]);

    // The status text waits for the full round trip through worker and simulator, ending with the
    // store to flash.
    QTRY_COMPARE_WITH_TIMEOUT(status(page)->text(), QString("状态：存储参数到flash成功"), kTimeoutMs);
    const ParameterTable& table = link.simulator().parameters();
    // These are the simulator's table positions for stream state, baud, rate, filter code, auto
    // zero-bias and coordinate code. The import rows confirm that baud is 3, rate 21 and
    // coordinate 4.
    QCOMPARE(table.value(25), 100.0f);
    QCOMPARE(table.value(3), 115200.0f);
    QCOMPARE(table.value(21), 100.0f);
    QCOMPARE(table.value(31), float(3 * 16 + 6));
    QCOMPARE(table.value(5), 0.0f);
    QCOMPARE(table.value(4), 103.0f);
}

void TestImuParameterConfigWidget::receivedValuesAreShown_data() {
    QTest::addColumn<float>("baud");
    QTest::addColumn<float>("updateRate");
    QTest::addColumn<float>("filterCode");
    QTest::addColumn<QStringList>("bauds");
    QTest::addColumn<QString>("baudShown");
    QTest::addColumn<QStringList>("rates");
    QTest::addColumn<QString>("rateShown");
    QTest::addColumn<QString>("accelShown");
    QTest::addColumn<QString>("gyroShown");

    const QStringList bauds = ImuParameterForm::baudEntries();
    const QStringList rates = ImuParameterForm::updateRateEntries();
    // Values that are already listed are selected without changing the list. Filter code 0x5A
    // gives index 6 (LPF_IIR_15Hz) and index 11 (LPF_IIR_40Hz).
    QTest::newRow("listed values") << 921600.0f << 1000.0f << float(0x5A) << bauds << "921600" << rates
                                   << "1000"
                                   << "LPF_IIR_15Hz"
                                   << "LPF_IIR_40Hz";
    // A baud that is not in the list is inserted just before "Custom" and selected.
    QTest::newRow("256000 gets an entry")
        << 256000.0f << 200.0f << float(0x22)
        << QStringList{"N/A", "9600", "115200", "230400", "460800", "921600", "1500000", "256000", "Custom"}
        << "256000" << rates << "200"
        << "LPF_IIR_2Hz"
        << "LPF_IIR_2Hz";
    // Numbers are written with six significant digits, so 2000000 becomes "2e+06". Filter code
    // 0x01 gives indices 1 and 2.
    QTest::newRow("2000000 as 2e+06")
        << 2000000.0f << 1.0f << float(0x01)
        << QStringList{"N/A", "9600", "115200", "230400", "460800", "921600", "1500000", "2e+06", "Custom"}
        << "2e+06" << rates << "1"
        << "LPF_IIR_0.2Hz"
        << "LPF_IIR_1Hz";
    // An unlisted rate is also inserted before "Custom". In 0xB0 the high nibble 11 is the last
    // filter, "no filter".
    QTest::newRow("an unlisted rate, filter 0xB0")
        << 9600.0f << 250.0f << float(0xB0) << bauds << "9600"
        << QStringList{"N/A", "1", "10", "50", "100", "200", "500", "1000", "250", "Custom"} << "250"
        << "no filter"
        << "LPF_IIR_0.2Hz";
    // 1234567 is rounded to "1.23457e+06", while 12.5 keeps its decimal.
    QTest::newRow("6 significant digits")
        << 1234567.0f << 12.5f << float(0xBB)
        << QStringList{"N/A",    "9600",    "115200",      "230400", "460800",
                       "921600", "1500000", "1.23457e+06", "Custom"}
        << "1.23457e+06" << QStringList{"N/A", "1", "10", "50", "100", "200", "500", "1000", "12.5", "Custom"}
        << "12.5"
        << "no filter"
        << "no filter";
}

void TestImuParameterConfigWidget::receivedValuesAreShown() {
    QFETCH(float, baud);
    QFETCH(float, updateRate);
    QFETCH(float, filterCode);
    QFETCH(QStringList, bauds);
    QFETCH(QString, baudShown);
    QFETCH(QStringList, rates);
    QFETCH(QString, rateShown);
    QFETCH(QString, accelShown);
    QFETCH(QString, gyroShown);
    FrontPage<ImuParameterConfigWidget> page;

    ImuParamData record = parameters(baud, updateRate, filterCode);
    // Zero-bias values are also shown with six significant digits, so 0.1234567 reads 0.123457.
    // InstallAngleX + 2 is the Z angle.
    record.values[ImuParameterForm::GyroBiasX] = 0.1234567f;
    record.values[ImuParameterForm::InstallAngleX + 2] = -45.5f;
    sendParameters(record);
    QCOMPARE(entries(combo(page, "comboBoxBaud")), bauds);
    QCOMPARE(combo(page, "comboBoxBaud")->currentText(), baudShown);
    QCOMPARE(entries(combo(page, "comboBoxUpdate")), rates);
    QCOMPARE(combo(page, "comboBoxUpdate")->currentText(), rateShown);
    // Even a selected, inserted baud entry does not make the combo editable; only the custom entry
    // does.
    QVERIFY(!combo(page, "comboBoxBaud")->isEditable());
    QCOMPARE(combo(page, "comboBoxAccelLpf")->currentText(), accelShown);
    QCOMPARE(combo(page, "comboBoxGyroLpy")->currentText(), gyroShown);
    QCOMPARE(page.findChild<QLineEdit*>("lineEditGyroBias_x")->text(), QString("0.123457"));
    QCOMPARE(page.findChild<QLineEdit*>("lineEditInstallAngle_z")->text(), QString("-45.5"));

    // Stream states and zero-bias values: 1 and 100 by name, anything else "其它"; 0 and 10 by
    // name, another value selects its own entry.
    const QList<QPair<float, QString>> streams{{1, "AHRS数据流"}, {100, "命令模式"}, {8, "其它"}};
    for (const auto& [value, shown] : streams) {
        record.values[ImuParameterForm::StreamState] = value;
        sendParameters(record);
        QCOMPARE(combo(page, "combo_box_stream_status")->currentText(), shown);
    }
    // 0 and 10 select "关闭" and "开启" at indices 1 and 2. 2 selects index 2 and 0.5 selects index 0.
    // 7 leaves the three-entry combo with no current item (-1).
    const QList<QPair<float, int>> biases{{0, 1}, {10, 2}, {2, 2}, {0.5f, 0}, {7, -1}};
    for (const auto& [value, index] : biases) {
        record.values[ImuParameterForm::GyroBiasAuto] = value;
        sendParameters(record);
        QCOMPARE(combo(page, "comboBoxGyroBias")->currentIndex(), index);
    }

    // Only on its own page.
    page.setActive(false);
    sendParameters(parameters(9600, 1, 0));
    QCOMPARE(combo(page, "comboBoxBaud")->currentText(), baudShown);
}

void TestImuParameterConfigWidget::customEntriesAreEditable() {
    FrontPage<ImuParameterConfigWidget> page;
    for (const char* name : {"comboBoxBaud", "comboBoxUpdate", "combo_box_stream_status"}) {
        QComboBox* box = combo(page, name);
        // The last entry of each of these three combos is the custom one. It makes the combo
        // editable only while it is selected, and choosing a listed entry closes editing again.
        box->setCurrentIndex(box->count() - 1);
        QVERIFY2(box->isEditable(), name);
        box->setCurrentIndex(1);
        QVERIFY2(!box->isEditable(), name);
    }
    QVERIFY(!combo(page, "comboBoxAccelLpf")->isEditable());

    // A typed number is what a write sends.
    SerialPortManager::instance()->servedLink()->dataSeen = true;
    QSignalSpy requests(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    combo(page, "combo_box_stream_status")->setCurrentIndex(4);
    combo(page, "combo_box_stream_status")->setEditText("8");
    combo(page, "comboBoxBaud")->setCurrentIndex(7);
    combo(page, "comboBoxBaud")->setEditText("256000");
    combo(page, "comboBoxUpdate")->setCurrentIndex(8);
    // With 256000 baud the 115200 rate limit does not apply, so a typed 300 Hz is written as is.
    combo(page, "comboBoxUpdate")->setEditText("300");
    combo(page, "comboBoxGyroBias")->setCurrentIndex(2);
    combo(page, "comboBoxAccelLpf")->setCurrentIndex(1);
    combo(page, "comboBoxGyroLpy")->setCurrentIndex(1);
    clickSpaced(page, "button_write");
    const auto writes = sent(requests, WorkerMessage::WriteParams);
    QCOMPARE(writes.size(), 1);
    const ImuParamData record = writes[0].at(1).value<ImuParamData>();
    QCOMPARE(record.values[ImuParameterForm::StreamState], 8.0f);
    QCOMPARE(record.values[ImuParameterForm::BaudRate], 256000.0f);
    QCOMPARE(record.values[ImuParameterForm::UpdateRate], 300.0f);
}

void TestImuParameterConfigWidget::coordinateChooser_data() {
    QTest::addColumn<quint32>("x");
    QTest::addColumn<quint32>("y");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<quint32>("z");
    // Row i is code 101 + i and gives X, Y and the Z that follows from them. Directions are combo
    // indices and also item data.
    const quint32 table[24][3] = {
        {PlusX, PlusY, PlusZ},   {MinusX, MinusY, PlusZ},  {MinusY, PlusX, PlusZ},  {PlusY, MinusX, PlusZ},
        {MinusX, PlusY, MinusZ}, {PlusX, MinusY, MinusZ},  {PlusY, PlusX, MinusZ},  {MinusY, MinusX, MinusZ},
        {MinusZ, PlusY, PlusX},  {PlusZ, MinusY, PlusX},   {PlusY, PlusZ, PlusX},   {MinusY, MinusZ, PlusX},
        {PlusZ, PlusY, MinusX},  {MinusZ, MinusY, MinusX}, {MinusY, PlusZ, MinusX}, {PlusY, MinusZ, MinusX},
        {MinusX, PlusZ, PlusY},  {PlusX, MinusZ, PlusY},   {PlusZ, PlusX, PlusY},   {MinusZ, MinusX, PlusY},
        {PlusX, PlusZ, MinusY},  {MinusX, MinusZ, MinusY}, {MinusZ, PlusX, MinusY}, {PlusZ, MinusX, MinusY},
    };
    for (quint32 i = 0; i < 24; ++i)
        QTest::addRow("%u", 101 + i) << table[i][0] << table[i][1] << 101 + i << table[i][2];
    // A Y left at Reset, or a Y on the same axis as X, yields no code, so the chooser stays at 101
    // and Z stays at Reset.
    QTest::newRow("X only: another pair gives 101")
        << quint32(PlusY) << quint32(Reset) << 101u << quint32(Reset);
    QTest::newRow("both on one axis: another pair gives 101")
        << quint32(MinusZ) << quint32(PlusZ) << 101u << quint32(Reset);
}

void TestImuParameterConfigWidget::coordinateChooser() {
    QFETCH(quint32, x);
    QFETCH(quint32, y);
    QFETCH(quint32, code);
    QFETCH(quint32, z);
    FrontPage<ImuParameterConfigWidget> page;
    auto* chooser = page.findChild<CoordParamsSet*>();
    QComboBox* xBox = combo(page, "comboBoxXAxis");
    QComboBox* yBox = combo(page, "comboBoxYAxis");
    QComboBox* zBox = combo(page, "comboBoxZAxis");
    // Reads the model flag of the item at the direction's index, which is how the chooser closes
    // directions to a combo.
    const auto itemEnabled = [](QComboBox* box, quint32 direction) {
        return box->model()->flags(box->model()->index(int(direction), 0)).testFlag(Qt::ItemIsEnabled);
    };

    // At rest: +Ux +Uy +Uz, Z computed only, Y closed to the X axis.
    QCOMPARE(chooser->coordinateCode(), 101u);
    QVERIFY(!zBox->isEnabled());
    QVERIFY(!itemEnabled(yBox, PlusX) && !itemEnabled(yBox, MinusX) && itemEnabled(yBox, PlusZ));

    // Through the opposite direction first, so that choosing +Ux at rest is a change too.
    xBox->setCurrentIndex(int(opposite(x)));
    xBox->setCurrentIndex(int(x));
    // Choosing X resets Y and Z, and both directions of X's axis are closed to them.
    QCOMPARE(yBox->currentData().toUInt(), quint32(Reset));
    QCOMPARE(zBox->currentData().toUInt(), quint32(Reset));
    for (QComboBox* box : {yBox, zBox}) {
        QVERIFY(!itemEnabled(box, x));
        QVERIFY(!itemEnabled(box, opposite(x)));
    }
    // Choosing Y completes the code. Z is derived from X and Y and cannot be picked itself.
    yBox->setCurrentIndex(int(y));
    QCOMPARE(chooser->coordinateCode(), code);
    QCOMPARE(zBox->currentData().toUInt(), z);
    QCOMPARE(xBox->currentData().toUInt(), x);

    // "重置" on X brings the default back.
    xBox->setCurrentIndex(Reset);
    QCOMPARE(xBox->currentData().toUInt(), quint32(PlusX));
    QCOMPARE(yBox->currentData().toUInt(), quint32(PlusY));
    QCOMPARE(zBox->currentData().toUInt(), quint32(PlusZ));

    // A code from the module shows its three directions; a value that is no code changes nothing.
    if (y == Reset || rightHandZ(x, y) == Reset)
        return;
    // A received code sets all three directions and closes X's axis to Y again, as a choice made
    // by hand would.
    sendParameters(parameters(115200, 100, 0, float(code)));
    QCOMPARE(xBox->currentData().toUInt(), x);
    QCOMPARE(yBox->currentData().toUInt(), y);
    QCOMPARE(zBox->currentData().toUInt(), z);
    QVERIFY(!itemEnabled(yBox, x) && !itemEnabled(yBox, opposite(x)));
    QCOMPARE(chooser->coordinateCode(), code);
    // Codes run from 101 to 124, so 125 is no code, and the chooser keeps the code and Z it had.
    sendParameters(parameters(115200, 100, 0, 125));
    QCOMPARE(chooser->coordinateCode(), code);
    QCOMPARE(zBox->currentData().toUInt(), z);
}

void TestImuParameterConfigWidget::importRules_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<ParamTableMap>("values");
    QTest::addColumn<QStringList>("notes"); // every line not applied is named
    // Lines have the form "name:value", one parameter per line. BAUD_RATE maps to table position 3
    // and IMU_ODR to 21.
    QTest::newRow("a clean file") << QByteArray("BAUD_RATE:115200\nIMU_ODR:200\n")
                                  << ParamTableMap{{3, 115200}, {21, 200}} << QStringList{};
    // Reading stops at the first line without a colon. Later lines are not read even when they are
    // valid.
    QTest::newRow("a line without ':' stops the reading")
        << QByteArray("BAUD_RATE:115200\nIMU_ODR 200\nLP_CONFIG_REG:34\n") << ParamTableMap{{3, 115200}}
        << QStringList{"第2行：不是“名称:数值”，读取在此停止，此行及以后各行未读取"};
    // A non-number skips only its own line. Spaces around the name are ignored, since "  IMU_ODR "
    // still sets 21.
    QTest::newRow("a bad number skips its line")
        << QByteArray("BAUD_RATE:fast\n  IMU_ODR :50\n") << ParamTableMap{{21, 50}}
        << QStringList{"第1行：数值“fast”不是数字，已跳过"};
    // The earlier duplicate is named in the notes, and the later value is the one used.
    QTest::newRow("a later duplicate wins")
        << QByteArray("IMU_ODR:50\nGYRO_STD:0.125\nIMU_ODR:200\n") << ParamTableMap{{21, 200}, {87, 0.125f}}
        << QStringList{"第1行：“IMU_ODR”被第3行的值取代"};
    // Names match regardless of case, since lowercase imu_orientation sets position 4. Unknown
    // names are noted and skipped.
    QTest::newRow("unknown names are dropped")
        << QByteArray("NOT_A_PARAMETER:1\nimu_orientation:103\n") << ParamTableMap{{4, 103}}
        << QStringList{"第1行：“NOT_A_PARAMETER”不是参数名，已跳过"};
}

void TestImuParameterConfigWidget::importRules() {
    QFETCH(QByteArray, file);
    QFETCH(ParamTableMap, values);
    QFETCH(QStringList, notes);
    // Lets the import pass the connection check without a link.
    SerialPortManager::instance()->servedLink()->dataSeen = true;
    PromptRecorder prompts;
    QTemporaryDir dir;
    const QString path = dir.filePath("params.txt");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    FrontPage<ImuParameterConfigWidget> page;
    prompts.chosenPath = path;
    // The path comes from the file dialog and shows in the edit; the import then reads whatever
    // the edit holds.
    page.findChild<QPushButton*>("btn_open_config_path")->click();
    QCOMPARE(prompts.fileCaptions, QStringList{"选择配置文件"});
    QCOMPARE(page.findChild<QLineEdit*>("lineEdit_config_path")->text(), path);
    page.findChild<QPushButton*>("btn_import_config")->click();

    auto* dialog = page.findChild<SetPromptDialog*>();
    auto* dialogNotes = dialog->findChild<QLabel*>("label_import_notes");
    // With no notes there is no warning and the dialog's notes label stays hidden. With notes, the
    // warning and the label list the same lines under different headings.
    if (notes.isEmpty()) {
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(dialogNotes->isHidden());
    } else {
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].title, QString("警告"));
        QCOMPARE(prompts.messages[0].text, "配置文件中以下各行不会被设置：\n" + notes.join('\n'));
        QVERIFY(!dialogNotes->isHidden());
        QCOMPARE(dialogNotes->text(), "不会被设置的行：\n" + notes.join('\n'));
    }
    QVERIFY(dialog->isVisible());
    // The dialog receives only the values that were applied, keyed by table position.
    QCOMPARE(dialog->values(), values);
    QCOMPARE(SettingManager::instance().paramTableConfigPath(), dir.path());
    // The remembered directory fills the path at the next start.
    ImuParameterConfigWidget next;
    QCOMPARE(next.findChild<QLineEdit*>("lineEdit_config_path")->text(), dir.path());
}

void TestImuParameterConfigWidget::importRefusals() {
    PromptRecorder prompts;
    QTemporaryDir dir;
    const QString path = dir.filePath("params.txt");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("no colon on the first line\nBAUD_RATE:115200\n");
    out.close();
    FrontPage<ImuParameterConfigWidget> page;
    auto* dialog = page.findChild<SetPromptDialog*>();
    QPushButton* import = page.findChild<QPushButton*>("btn_import_config");
    QLineEdit* pathEdit = page.findChild<QLineEdit*>("lineEdit_config_path");
    pathEdit->setText(path);

    import->click();
    QCOMPARE(prompts.messages.last().text, QString("未成功连接设备"));

    SerialPortManager::instance()->servedLink()->dataSeen = true;
    pathEdit->clear();
    import->click();
    // An empty path is refused with a critical message rather than a warning.
    QCOMPARE(prompts.messages.last().icon, QMessageBox::Critical);
    QCOMPARE(prompts.messages.last().text, QString("配置文件路径不能为空！！！"));

    // Nothing to set is refused before anything is sent or stored, saying why.
    const QString unknownOnly = dir.filePath("unknown.txt");
    QFile unknown(unknownOnly);
    QVERIFY(unknown.open(QIODevice::WriteOnly));
    unknown.write("BAUD:115200\nODR:50\n");
    unknown.close();
    // A file whose first line has no colon, a file that does not exist and a file with only
    // unknown names all leave nothing to set. Each one is refused with the format warning followed
    // by its reason; the missing file's reason is only a prefix.
    const QList<QPair<QString, QString>> unusable{
        {path, "第1行：不是“名称:数值”，读取在此停止，此行及以后各行未读取"},
        {dir.filePath("missing.txt"), "无法打开文件："},
        {unknownOnly, "第1行：“BAUD”不是参数名，已跳过\n第2行：“ODR”不是参数名，已跳过"}};
    for (const auto& [file, why] : unusable) {
        pathEdit->setText(file);
        import->click();
        QCOMPARE(prompts.messages.last().title, QString("警告"));
        QVERIFY2(prompts.messages.last().text.startsWith("配置文件格式不正确\n" + why),
                 qPrintable(prompts.messages.last().text));
    }
    // Five messages: the connection refusal, the empty-path refusal and the three format warnings.
    // The dialog never opened.
    QCOMPARE(prompts.messages.size(), 5);
    QVERIFY(!dialog->isVisible());
}

void TestImuParameterConfigWidget::exportParsesBackAsGbk() {
    SimulatorLink link;
    QVERIFY(link.connect());
    PromptRecorder prompts;
    QTemporaryDir dir;
    // The chosen path is a directory; the page names the file itself.
    prompts.chosenPath = dir.path();
    FrontPage<ImuParameterConfigWidget> page;

    page.findChild<QPushButton*>("btn_export_param")->click();
    QCOMPARE(prompts.fileCaptions, QStringList{"选择保存路径"});
    QTRY_VERIFY_WITH_TIMEOUT(status(page)->text().startsWith("状态：文件导出成功,导出路径"), kTimeoutMs);

    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    // The file name is a timestamp in the form year-month-day-hour-minute-second, followed by
    // "-参数表.csv".
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d-参数表\\.csv$")
                .match(files[0])
                .hasMatch());
    QCOMPARE(status(page)->text(), "状态：文件导出成功,导出路径" + dir.filePath(files[0]));
    QFile file(dir.filePath(files[0]));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is decoded as GBK. Splitting with SkipEmptyParts keeps a trailing newline from
    // counting as a line.
    const QStringList lines =
        QTextCodec::codecForName("GBK")->toUnicode(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 127);
    const ParameterTable& table = link.simulator().parameters();
    for (int index = 0; index < 126; ++index) {
        const QStringList fields = lines[index].split(',');
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields[0].toInt(), index);
        // Positions below 87 are written with no decimals and the rest with five, so GYRO_STD's
        // 0.125 would read 0.12500.
        QCOMPARE(fields[1], QString::number(double(table.value(index)), 'f', index < 87 ? 0 : 5));
    }
    // The simulator's default rate of 100 Hz sits at position 21.
    QCOMPARE(lines[21], QString("21,100"));
    // The last line is checked only for its index.
    QCOMPARE(lines[126].split(',').value(0), QString("126"));
}

void TestImuParameterConfigWidget::exportToAnUnwritableDirectoryFails() {
    SerialPortManager::instance()->servedLink()->dataSeen = true;
    PromptRecorder prompts;
    QTemporaryDir dir;
    prompts.chosenPath = dir.filePath("no/such/directory");
    FrontPage<ImuParameterConfigWidget> page;
    QSignalSpy requests(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    page.findChild<QPushButton*>("btn_export_param")->click();
    // The failure is shown at once, without waiting, and no table request goes to the worker: the
    // path is checked before anything is asked of the module.
    QCOMPARE(status(page)->text(), QString("状态：文件导出失败,请检查保存路径"));
    QVERIFY(sent(requests, WorkerMessage::ParamTable).isEmpty());
}

QTEST_MAIN(TestImuParameterConfigWidget)
#include "tst_imuparameterconfigwidget.moc"
