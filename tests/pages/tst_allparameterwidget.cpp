// The parameter table page against the module simulator over a real pseudo-terminal, through
// the serial panel, the link worker and the hubs: refresh, write, restore defaults, the request
// time-out that stops the worker's loop, and the CSV export read back as GBK.

#include "core/goldentable.h"
#include "core/parameterfile.h"
#include "core/parameternames.h"
#include "core/protocolids.h"
#include "link/imulinkworker.h"
#include "link/parameterservice.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "modulesimulator.h"
#include "pages/paramtable/allparameterwidget.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/simulatorlink.h"
#include "support/testenvironment.h"

#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include <cstring>

namespace {

// Upper bound for waits on the simulator link; a wait that succeeds returns as soon as its
// condition holds.
constexpr int kTimeoutMs = 10000;
// A write sends 127 entries, each acknowledged, then verifies and stores.
constexpr int kWriteTimeoutMs = 60000;
// The status shown once all 127 entries have been read and the CRC check has passed; refresh()
// waits for it.
const QString kReadDone = QStringLiteral("已收到参数:127/127,CRC校验通过");
// The status shown when a whole write has been stored and verified.
const QString kWriteDone = QStringLiteral("发送参数完毕，写入flash成功，已通过CRC校验并保存完毕");

// Whether the link serving the page was told to stop its table transfer.
bool transferStopAsked() {
    // Yields false when there is no worker or it is not an ImuLinkWorker, so a missing link reads
    // as no stop requested.
    const auto* worker = qobject_cast<const ImuLinkWorker*>(SerialPortManager::instance()->worker());
    return worker && worker->parameterState()->abortTransfer;
}

class Page {
public:
    // Only the active page reacts to hub events (see eventsOnlyOnItsOwnPage), so every test page
    // starts active.
    Page() { widget.setActive(true); }

    void click(const char* button) { widget.findChild<QPushButton*>(button)->click(); }
    QTableWidget* table() { return widget.findChild<QTableWidget*>("tableWidget"); }
    // Column 1 holds values; column 0 is the name and column 2 the comment.
    QString value(int row) { return table()->item(row, 1)->text(); }
    void setValue(int row, const QString& text) { table()->item(row, 1)->setText(text); }
    QString status() { return widget.findChild<QLabel*>("label_inner_param_transfer_status_2")->text(); }

    // Refreshes and waits for the whole table.
    bool refresh() {
        // Waits for two things, because either may come first: the service ending its request and
        // the status showing a complete read.
        click("get_normal_param");
        return PageMessageLog::waitFor(
            [this] { return !ParameterService::requestRunning() && status() == kReadDone; }, kTimeoutMs);
    }

    AllParameterWidget widget;
};

// Returns an empty list when the file cannot be opened; empty lines are dropped, so a trailing
// newline does not count as a row.
QStringList gbkLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QTextCodec::codecForName("GBK")->toUnicode(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

// Lets QMessageBox::StandardButton serve as a QTest data column in restoreDefaults_data.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class TestAllParameterWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void formAtRest();
    void refreshFillsTheTable();
    void eventsOnlyOnItsOwnPage();
    void refusedWithoutModule();
    void writeRefusedBeforeRefresh();
    void writeReachesTheModuleAndNeedsARefreshAgain();
    void invalidCellIsNamedAndNothingSent_data();
    void invalidCellIsNamedAndNothingSent();
    void restoreDefaults_data();
    void restoreDefaults();
    void timeOutStopsTheWorkersLoop();
    void exportReadsBackAsGbk_data();
    void exportReadsBackAsGbk();
    void exportIntoAMissingDirectoryFails();
    void goldenFileComparedAndTickedRowsWritten();
    void backupComparedWithTheFirmwaresOwnRowsUnticked();

private:
    // Process-wide test setup held for the whole run.
    TestEnvironment m_env;
};

void TestAllParameterWidget::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    // Shortens the link's waits for every test; timeOutStopsTheWorkersLoop puts the full lengths
    // back because it needs them.
    TestEnvironment::shortenPacing();
}

void TestAllParameterWidget::formAtRest() {
    Page page;
    QTableWidget* table = page.table();
    // The table's own rows, numbered as the files and messages number them.
    QCOMPARE(table->rowCount(), 127);
    QCOMPARE(table->verticalHeaderItem(0)->text(), QString("0"));
    QCOMPARE(table->verticalHeaderItem(126)->text(), QString("126"));
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QString("参数名        "));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("参数     "));
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QString("注释      "));
    QCOMPARE(table->item(0, 0)->text(), QString("SoftwareVersion"));
    QCOMPARE(table->item(0, 2)->text(), QString("软件版本号"));
    QCOMPARE(table->item(35, 0)->text(), QString("AXIS_PARAM"));
    QCOMPARE(table->item(36, 0)->text(), QString("rev_param"));
    QCOMPARE(table->item(126, 0)->text(), QString("rev_param"));
    QCOMPARE(table->item(126, 2)->text(), QString());
    QCOMPARE(page.status(), QString("状态：N/A"));
    QCOMPARE(page.widget.findChild<QLabel*>("label_20")->text(), QString("用户参数表"));
    QCOMPARE(page.widget.findChild<QPushButton*>("get_normal_param")->text(), QString("刷新参数"));
    QCOMPARE(page.widget.findChild<QPushButton*>("set_normal_param")->text(), QString("设置参数"));
    QCOMPARE(page.widget.findChild<QPushButton*>("set_normal_param_default")->text(), QString("恢复默认"));
    QVERIFY(page.widget.findChild<QPushButton*>("btn_export_csv"));
}

// The simulator runs at 50 Hz, which is why row 21 reads 50.00000.
void TestAllParameterWidget::refreshFillsTheTable() {
    SimOptions options;
    options.rateHz = 50;
    SimulatorLink link(options);
    QVERIFY(link.connect());
    Page page;
    PromptRecorder prompts;
    QVERIFY(page.refresh());
    QVERIFY(prompts.messages.isEmpty());
    QCOMPARE(page.value(0), QString("1030.00000"));
    QCOMPARE(page.value(3), QString("115200.00000"));
    QCOMPARE(page.value(8), QString("0.01200"));
    QCOMPARE(page.value(21), QString("50.00000"));
    // Every value is shown with five decimals; rows 0 to 125 are compared with the simulator's
    // table.
    for (int row = 0; row < 126; ++row)
        QCOMPARE(page.value(row), QString::number(double(link.simulator().parameters().value(row)), 'f', 5));
}

void TestAllParameterWidget::eventsOnlyOnItsOwnPage() {
    Page page;
    // An inactive page must ignore table events, and the same event must reach it once it is
    // active again.
    page.widget.setActive(false);
    Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(
        PageMessage::TableWrite, int(TableWriteEvent::EntrySent), QString("已发送参数0/127"));
    QCOMPARE(page.status(), QString("状态：N/A"));
    page.widget.setActive(true);
    Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(
        PageMessage::TableWrite, int(TableWriteEvent::EntrySent), QString("已发送参数0/127"));
    QCOMPARE(page.status(), QString("已发送参数0/127"));
}

void TestAllParameterWidget::refusedWithoutModule() {
    Page page;
    PromptRecorder prompts;
    QSignalSpy sent(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    // With no data seen, each of the three buttons gives the same critical not-connected error and
    // nothing is sent.
    for (const char* button : {"get_normal_param", "set_normal_param", "set_normal_param_default"})
        page.click(button);
    QCOMPARE(sent.count(), 0);
    QCOMPARE(prompts.messages.size(), 3);
    for (const PromptRecorder::Message& message : prompts.messages) {
        QCOMPARE(message.icon, QMessageBox::Critical);
        QCOMPARE(message.title, QString("错误"));
        QCOMPARE(message.text, QString("未成功连接设备"));
    }

    SerialPortManager::instance()->servedLink()->dataSeen = true;
    // Data is now marked as seen and `running` holds a request as running, so a refresh is refused
    // with a warning instead of starting.
    const ParameterService::RunningRequest running;
    prompts.messages.clear();
    page.click("get_normal_param");
    QCOMPARE(sent.count(), 0);
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].title, QString("警告"));
    QCOMPARE(prompts.messages[0].text, QString("当前请求未完成，不能进行其他操作"));
}

void TestAllParameterWidget::writeRefusedBeforeRefresh() {
    SimulatorLink link;
    QVERIFY(link.connect());
    Page page;
    PromptRecorder prompts;
    QSignalSpy sent(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    // Writing before any refresh sends nothing, starts no request and asks for a refresh first.
    page.click("set_normal_param");
    QCOMPARE(sent.count(), 0);
    QVERIFY(!ParameterService::requestRunning());
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, QMessageBox::Warning);
    QCOMPARE(prompts.messages[0].title, QString("警告"));
    QCOMPARE(prompts.messages[0].text, QString("请先刷新参数"));
}

void TestAllParameterWidget::writeReachesTheModuleAndNeedsARefreshAgain() {
    SimulatorLink link;
    QVERIFY(link.connect());
    Page page;
    PromptRecorder prompts;
    QVERIFY(page.refresh());
    page.setValue(6, "1000");
    page.setValue(17, "2.5");
    page.click("set_normal_param");
    // This status shows as soon as the write starts; the done status follows when the module has
    // stored the table.
    QCOMPARE(page.status(), QString("正在设置参数....,若无响应,则重启设备"));
    QVERIFY(PageMessageLog::waitFor([&page] { return page.status() == kWriteDone; }, kWriteTimeoutMs));
    QVERIFY(!ParameterService::requestRunning());
    QCOMPARE(link.simulator().parameters().value(6), 1000.0f);
    QCOMPARE(link.simulator().parameters().value(17), 2.5f);
    // After the write, the module's stored table must match its CRC.
    QVERIFY(link.simulator().parameters().crcMatches());
    QVERIFY(prompts.messages.isEmpty());

    QSignalSpy sent(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    // A completed write invalidates the table shown, so a second write is refused until the next
    // refresh.
    page.click("set_normal_param");
    QCOMPARE(sent.count(), 0);
    QVERIFY(prompts.shown("请先刷新参数"));

    // The refresh shows the written values as the module now holds them.
    QVERIFY(page.refresh());
    QCOMPARE(page.value(6), QString("1000.00000"));
    QCOMPARE(page.value(17), QString("2.50000"));
}

void TestAllParameterWidget::invalidCellIsNamedAndNothingSent_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mendAndWrite");
    // Only the empty cell is mended and written afterwards; the other rows show refusal alone.
    QTest::newRow("empty") << 3 << "" << true;
    QTest::newRow("letters") << 3 << "115200b" << false;
    QTest::newRow("decimal comma") << 17 << "2,5" << false;
    QTest::newRow("not finite") << 87 << "inf" << false;
    // 1e39 lies beyond the largest float, about 3.4e38, so it cannot be stored as a float.
    QTest::newRow("beyond a float") << 90 << "1e39" << false;
}

// A cell that is no number was written as 0, which can cut the module off its serial link.
void TestAllParameterWidget::invalidCellIsNamedAndNothingSent() {
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(bool, mendAndWrite);
    SimulatorLink link;
    QVERIFY(link.connect());
    Page page;
    PromptRecorder prompts;
    QVERIFY(page.refresh());
    // Values before the click show that neither the bad cell nor the valid edit of row 6 reached
    // the module: one bad cell blocks the whole write.
    const float before = link.simulator().parameters().value(quint32(row));
    const float sixBefore = link.simulator().parameters().value(6);
    page.setValue(6, "1000");
    page.setValue(row, text);
    QSignalSpy sent(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    page.click("set_normal_param");
    QCOMPARE(sent.count(), 0);
    QVERIFY(!ParameterService::requestRunning());
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].title, QString("警告"));
    const QString name = parameternames::tableRowText(row).name;
    // The warning names the row number, the parameter's name and the text exactly as entered.
    QCOMPARE(prompts.messages[0].text,
             QString("以下参数值不是数字，未写入任何参数：\n%1 %2：“%3”").arg(row).arg(name, text));
    QCOMPARE(link.simulator().parameters().value(quint32(row)), before);
    QCOMPARE(link.simulator().parameters().value(6), sixBefore);
    if (!mendAndWrite)
        return;
    // Mended, the write goes out without another refresh: the table shown is still whole.
    page.setValue(row, QString::number(double(before), 'f', 5));
    page.click("set_normal_param");
    // The mended write runs to completion and now carries the edit of row 6.
    QVERIFY(PageMessageLog::waitFor([&page] { return page.status() == kWriteDone; }, kWriteTimeoutMs));
    QCOMPARE(link.simulator().parameters().value(quint32(row)), before);
    QCOMPARE(link.simulator().parameters().value(6), 1000.0f);
}

void TestAllParameterWidget::restoreDefaults_data() {
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<float>("valueAfter");
    // No leaves the 1000 set directly before; Yes brings back the module's default of 2000.
    QTest::newRow("no: nothing sent") << QMessageBox::No << 1000.0f;
    QTest::newRow("yes: the module's defaults") << QMessageBox::Yes << 2000.0f;
}

void TestAllParameterWidget::restoreDefaults() {
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(float, valueAfter);
    SimulatorLink link;
    QVERIFY(link.connect());
    QCOMPARE(link.simulator().parameters().value(6), 2000.0f);
    // Sets row 6 to 1000 straight through the serial manager, so the page's table plays no part in
    // the change.
    SerialPortManager::instance()->sendLongCommand(Command::SetParameter, 1000, 0, 6, 0, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(link.simulator().parameters().value(6), 1000.0f, kTimeoutMs);

    Page page;
    PromptRecorder prompts;
    prompts.questionAnswer = answer;
    QSignalSpy sent(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    page.click("set_normal_param_default");
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, QMessageBox::Warning);
    QCOMPARE(prompts.messages[0].title, QString("警告"));
    QCOMPARE(prompts.messages[0].text, QString("确定恢复默认参数吗？"));
    // Restoring defaults is a single command, not a running request: Yes sends one message and
    // sets a success status, No sends none.
    QVERIFY(!ParameterService::requestRunning());
    QCOMPARE(sent.count(), answer == QMessageBox::Yes ? 1 : 0);
    QCOMPARE(page.status(), answer == QMessageBox::Yes ? QString("命令发送成功") : QString("状态：N/A"));

    // The module does not answer: the test reads the table back to know its state.
    QVERIFY(page.refresh());
    QCOMPARE(link.simulator().parameters().value(6), valueAfter);
    QCOMPARE(page.value(6), QString::number(double(valueAfter), 'f', 5));
}

void TestAllParameterWidget::timeOutStopsTheWorkersLoop() {
    // The entry's full 5 s wait outlasts the page's 3 s.
    TestEnvironment::fullLengthPacing();
    // The simulator never acknowledges an entry write, so the write stalls on its first entry.
    SimOptions options;
    options.noAck = {Command::WriteTableEntry};
    SimulatorLink link(options);
    QVERIFY(link.connect());
    Page page;
    PromptRecorder prompts;
    QVERIFY(page.refresh());
    PageMessageLog log;
    // Each signal carries the received command id first, which entryWrites counts.
    QSignalSpy commands(&link.simulator(), &ModuleSimulator::commandReceived);
    page.click("set_normal_param");
    // An entry waits 5 s for its acknowledgement, resending it: no news for the page's 3 s.
    QVERIFY(PageMessageLog::waitFor([&page] { return page.status() == QString("请求超时"); }, kTimeoutMs));
    // The time-out must also ask the worker to stop its transfer, not just end the page's request.
    QVERIFY(transferStopAsked());
    QVERIFY(!ParameterService::requestRunning());
    // Table events seen up to the time-out; none may follow it.
    const int writeEvents = log.count(PageMessage::TableWrite);

    // A running loop resends its entry every 50 ms, ten times in half a second; a stopped one
    // sends nothing more.
    const auto entryWrites = [&commands] {
        int n = 0;
        for (const QList<QVariant>& command : commands)
            n += command.value(0).toInt() == Command::WriteTableEntry;
        return n;
    };
    // The first half second lets any resend already under way arrive before the count is taken;
    // the second must add none.
    QTest::qWait(500);
    const int entryWritesAfterTimeOut = entryWrites();
    QTest::qWait(500);
    QCOMPARE(entryWrites(), entryWritesAfterTimeOut);
    QCOMPARE(log.count(PageMessage::TableWrite), writeEvents);

    // After the time-out the page can refresh normally and has raised no prompt.
    QVERIFY(page.refresh());
    QVERIFY(prompts.messages.isEmpty());
}

void TestAllParameterWidget::exportReadsBackAsGbk_data() {
    // A bad table CRC leaves the values unread, so the export still writes names and comments with
    // N/A as the value.
    QTest::addColumn<bool>("badTableCrc");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("refreshed") << false << "SoftwareVersion,1030.00000,软件版本号";
    QTest::newRow("values still N/A") << true << "SoftwareVersion,N/A,软件版本号";
}

void TestAllParameterWidget::exportReadsBackAsGbk() {
    QFETCH(bool, badTableCrc);
    QFETCH(QString, firstLine);
    SimOptions options;
    options.badTableCrc = badTableCrc;
    SimulatorLink link(options);
    QVERIFY(link.connect());
    Page page;
    PromptRecorder prompts;
    page.click("get_normal_param");
    // Waits only for the request to end, since a read with a bad CRC never reaches the done
    // status.
    QVERIFY(PageMessageLog::waitFor([] { return !ParameterService::requestRunning(); }, kTimeoutMs));

    QTemporaryDir dir;
    // The dialog returns a directory; the page names the file itself, a 19-character timestamp
    // followed by the -参数表.csv suffix.
    prompts.chosenPath = dir.path();
    page.click("btn_export_csv");
    QCOMPARE(prompts.fileCaptions, QStringList{"选择保存路径"});
    QVERIFY(prompts.shown("文件导出成功"));
    const QStringList files = QDir(dir.path()).entryList({"*-参数表.csv"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(QDateTime::fromString(files[0].left(19), "yyyy-MM-dd-hh-mm-ss").isValid());

    const QStringList lines = gbkLines(dir.filePath(files[0]));
    // One line per row, each with exactly two commas, so no name, value or comment contains a
    // comma.
    QCOMPARE(lines.size(), 127);
    QCOMPARE(lines[0], firstLine);
    QCOMPARE(lines[31].section(',', 2), QString("滤波器设置值"));
    for (const QString& line : lines)
        QCOMPARE(line.count(','), 2);
    QVERIFY(lines[126].startsWith("rev_param,"));
}

void TestAllParameterWidget::exportIntoAMissingDirectoryFails() {
    Page page;
    PromptRecorder prompts;
    QTemporaryDir dir;
    // The chosen directory does not exist, so export must fail with a critical prompt; no link is
    // needed for this.
    prompts.chosenPath = dir.filePath("gone");
    page.click("btn_export_csv");
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(prompts.messages[0].title, QString("提示"));
    QCOMPARE(prompts.messages[0].text, QString("文件导出失败,请检查保存路径"));
}

void TestAllParameterWidget::goldenFileComparedAndTickedRowsWritten() {
    SimulatorLink link;
    QVERIFY(link.connect());
    Page page;
    PromptRecorder prompts;
    QTemporaryDir dir;
    // Three differences (baud rate, the calibration's top temperature, output rate) and float
    // noise on a bias; the rest of the table is not in the file. The file's values show as it
    // wrote them.
    prompts.chosenPath = dir.filePath("golden.txt");
    QFile golden(prompts.chosenPath);
    QVERIFY(golden.open(QIODevice::WriteOnly));
    // The file holds four keys; GYRO_BIAS_X differs from the module's 0.012 only by float noise,
    // so three rows differ and row 8 stays unticked.
    golden.write("BAUD_RATE:230400\nGYRO_BIAS_X:0.0120000001\nmax_calib_temp:90.50\nIMU_ODR:200\n");
    golden.close();

    page.click("btn_compare_file");
    QTableWidget* table = page.table();
    // Comparing adds a fourth column holding the file's values as written, checkable per row; rows
    // missing from the file are marked, and the value column is left as the module has it.
    QCOMPARE(table->columnCount(), 4);
    QCOMPARE(table->horizontalHeaderItem(3)->text(), QString("文件值"));
    QCOMPARE(page.widget.findChild<QLabel*>("label_diff_count")->text(), QString("3 项不同"));
    QList<int> ticked;
    for (int row = 0; row < 126; ++row) {
        if (table->item(row, 3)->checkState() == Qt::Checked)
            ticked << row;
    }
    QCOMPARE(ticked, (QList<int>{3, 13, 21}));
    QCOMPARE(table->item(8, 3)->text(), QString("0.0120000001"));
    QCOMPARE(table->item(13, 3)->text(), QString("90.50"));
    QCOMPARE(table->item(0, 3)->text(), QString("文件中无"));
    QCOMPARE(page.value(3), QString("115200.00000"));

    // The output rate is left as the module has it.
    table->item(21, 3)->setCheckState(Qt::Unchecked);
    // Only the ticked rows 3 and 13 are written and read back; row 21 keeps 100, so one difference
    // remains.
    page.click("btn_write_ticked");
    QCOMPARE(page.status(), QString("勾选的2项已写入，读回一致"));
    QCOMPARE(link.simulator().parameters().value(3), 230400.0f);
    QCOMPARE(link.simulator().parameters().value(13), 90.5f);
    QCOMPARE(link.simulator().parameters().value(21), 100.0f);
    QCOMPARE(page.value(3), QString("230400.00000"));
    QCOMPARE(page.widget.findChild<QLabel*>("label_diff_count")->text(), QString("1 项不同"));
    QVERIFY(!ParameterService::requestRunning());
    QVERIFY(prompts.messages.isEmpty());

    // The module's table as a standard file: every value exact.
    prompts.chosenPath = dir.filePath("standard.csv");
    // Saves the module's table as a standard file, then reads it back through GoldenTable.
    page.click("btn_save_standard");
    QCOMPARE(prompts.messages.value(0).text, QString("文件导出成功"));
    QString error;
    const std::optional<GoldenTable> standard = GoldenTable::read(prompts.chosenPath, &error);
    QVERIFY2(standard, qPrintable(error));
    for (int row = 0; row < 126; ++row) {
        const float saved = standard->entry(quint32(row)).value;
        const float held = link.simulator().parameters().value(row);
        // memcmp compares the bit patterns, so a value only equal by tolerance, or a sign change
        // on zero, fails.
        QVERIFY(std::memcmp(&saved, &held, sizeof saved) == 0);
    }
}

void TestAllParameterWidget::backupComparedWithTheFirmwaresOwnRowsUnticked() {
    SimulatorLink link;
    QVERIFY(link.connect());
    Page page;
    PromptRecorder prompts;
    // A table saved before an upgrade: another firmware version, and two settings the new
    // firmware's defaults replaced.
    QMap<quint32, float> saved;
    for (int row = 0; row < 127; ++row)
        saved.insert(quint32(row), link.simulator().parameters().value(row));
    // The version and two settings change; every other row matches the module.
    saved[0] = 1020;
    saved[3] = 460800;
    saved[16] = 1.5f;
    QTemporaryDir dir;
    const QString path = dir.filePath("backup.csv");
    // Writes the backup at full precision, so unchanged rows compare as equal.
    QVERIFY(parameterfile::writeFullPrecisionExport(path, saved));

    // Called directly, so no file dialog is involved.
    page.widget.compareWithBackup(path);
    QTableWidget* table = page.table();
    // Only two differences are counted: the version row is not one of them.
    QCOMPARE(page.widget.findChild<QLabel*>("label_diff_count")->text(), QString("2 项不同"));
    // The version belongs to the new firmware: shown as the other firmware's, never to be written.
    QCOMPARE(table->item(0, 3)->checkState(), Qt::Unchecked);
    // The version row cannot be ticked at all, so a write of ticked rows can never include it.
    QVERIFY(!(table->item(0, 3)->flags() & Qt::ItemIsUserCheckable));
    QVERIFY(table->item(0, 3)->text().contains("另一固件所存"));
    QCOMPARE(table->item(3, 3)->checkState(), Qt::Checked);
    QCOMPARE(table->item(16, 3)->checkState(), Qt::Checked);
    // The backup's value is shown in its short form, not with the five decimals of the value
    // column.
    QCOMPARE(table->item(16, 3)->text(), QString("1.5"));
    QVERIFY(prompts.messages.isEmpty());
    QVERIFY(!ParameterService::requestRunning());
}

QTEST_MAIN(TestAllParameterWidget)
#include "tst_allparameterwidget.moc"
