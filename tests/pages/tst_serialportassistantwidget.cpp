// The serial assistant page over a real link to the module simulator: what the typed text
// becomes on the line, the cyclic send, the receive view and the reply shown while hidden,
// long command frames, the stored command table and its GBK file, and a recording that
// decodes back into the simulator's frames.

#include "core/protocolids.h"
#include "core/recorddecoder.h"
#include "core/settingmanager.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "motionmodel.h"
#include "pages/assistant/cyclicsender.h"
#include "pages/assistant/serialcustomdialog.h"
#include "pages/assistant/serialportassistantwidget.h"
#include "support/followedupgrade.h"
#include "support/frontpage.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/simulatorlink.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextEdit>
#include <QtTest>
#include <memory>

namespace {

// Upper bound, in milliseconds, for each wait on the simulator or the page.
constexpr int kTimeoutMs = 10000;
// Frame rate asked of the simulator. The recording test also derives from it the frame spacing:
// 1000000 / 1000 = 1000 µs per frame.
constexpr int kRate = 1000;

// Builds the text the generator makes for command 1 with every parameter zero, as 34
// comma-separated upper-case pairs. These are 6 header pairs, 24 zero parameter pairs and the 4
// closing pairs the generator produced for this frame. checkReportsMalformedText corrupts its last
// pair.
QString versionRequestText() {
    QStringList pairs = {"55", "AA", "01", "00", "18", "00"};
    for (int i = 0; i < 24; ++i)
        pairs << "00";
    return (pairs + QStringList{"BD", "DB", "31", "34"}).join(',');
}

// Aborts the whole run with qFatal when the named child is missing, so a renamed widget fails at
// once instead of crashing later on a null pointer.
template <class T> T* child(QWidget& page, const char* name) {
    T* found = page.findChild<T*>(name);
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Going through QAbstractButton lets one helper drive push buttons, check boxes and radio buttons
// alike.
void click(QWidget& page, const char* name) {
    child<QAbstractButton>(page, name)->click();
}

QTextEdit* sendEdit(QWidget& page) {
    return child<QTextEdit>(page, "text_edit_send");
}
QTextEdit* recvEdit(QWidget& page) {
    return child<QTextEdit>(page, "text_edit_recv");
}

// Replaces the send box's whole text and then presses send, as a user would.
void send(QWidget& page, const QString& text) {
    sendEdit(page)->setPlainText(text);
    click(page, "btn_send_command");
}

// The generator's frame of command 3 (stream mode) with the mode as its first parameter.
QString streamModeText(SerialPortAssistantWidget& page, int mode) {
    // Only the id and the first parameter are set here; the other parameter fields keep what they
    // already hold.
    child<QLineEdit>(page, "lineEdit_id")->setText(QString::number(Command::SetMode));
    child<QLineEdit>(page, "lineEdit_param1")->setText(QString::number(mode));
    click(page, "btn_gen_command");
    // The generator puts its frame into the send box, so the frame is read back from there.
    return sendEdit(page)->toPlainText();
}

// Reads the file as GBK and parses it as JSON. A file that cannot be opened or parsed gives an
// empty object, so a later value() lookup finds nothing.
QJsonObject readGbkJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    const QString text = QTextCodec::codecForName("gbk")->toUnicode(file.readAll());
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Converts the UTF-8 JSON to GBK before writing, the encoding the page's command file is checked
// for elsewhere. The write counts as a success only when at least one byte was written.
bool writeGbkJson(const QString& path, const QByteArray& json) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QTextCodec::codecForName("gbk")->fromUnicode(QString::fromUtf8(json))) > 0;
}

// Returns null when the cell holds no widget, or holds a widget that is not a push button.
QPushButton* rowButton(QTableWidget* table, int row, int column) {
    return qobject_cast<QPushButton*>(table->cellWidget(row, column));
}

// %g drops trailing zeros, so 1.5 gives "1.5" and 0 gives "0". The decoded rows are compared with
// text built this way.
QString g(float v) {
    return QString::asprintf("%g", double(v));
}

// The decoded row of an AHRS record.
QString decodedRow(const AhrsData& d) {
    // Column order is the time stamp in microseconds, three accelerations, three rates,
    // temperature, roll, pitch and yaw. They are joined by commas with no spaces.
    return QStringList{
        QString::number(d.time_us), g(d.accX), g(d.accY),  g(d.accZ), g(d.gyroX), g(d.gyroY), g(d.gyroZ),
        g(d.Temperature),           g(d.roll), g(d.pitch), g(d.yaw)}
        .join(',');
}

// Answers the next modal SerialCustomDialog with these texts.
void answerAddDialog(const QString& command, const QString& description) {
    // The click that opens the modal dialog blocks in the dialog's own event loop. A zero-time
    // single shot armed before the click runs inside that loop, where the dialog is the active
    // modal widget, and fills and confirms it.
    QTimer::singleShot(0, [command, description] {
        auto* dialog = qobject_cast<SerialCustomDialog*>(QApplication::activeModalWidget());
        // If no modal command dialog is active when the shot runs, the whole run stops at once.
        if (!dialog)
            qFatal("no command dialog shown");
        dialog->findChild<QLineEdit*>("lineEdit_command")->setText(command);
        dialog->findChild<QLineEdit*>("lineEdit_description")->setText(description);
        dialog->findChild<QPushButton*>("btn_confirm")->click();
    });
}

} // namespace

// Tests of one data-driven function share a simulator link held here. init, cleanup and
// connectModule decide when that link is dropped and rebuilt.
class TestSerialPortAssistantWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void typedTextReachesTheModule_data();
    void typedTextReachesTheModule();
    void invalidHexIsRefused();
    void nothingIsSentDuringAnUpgrade();
    void historyResendsTheSameBytes();
    void cyclicSendRepeatsUntilUnchecked();
    void periodField_data();
    void periodField();
    void receivedBlocksAreShownInTheChosenForm_data();
    void receivedBlocksAreShownInTheChosenForm();
    void bytesReachThePageOnlyWhileItIsShown();
    void hiddenReceiveShowsTheReply();
    void fastStreamIsShownInBoundedBlocks();
    void generatedFrameChecksAndParsesBack();
    void checkReportsMalformedText_data();
    void checkReportsMalformedText();
    void sidePanes();
    void commandTableFollowsTheFile();
    void commandTableEditing();
    void deletingTheOnlyCommand();
    void addingCommands();
    void referenceTable();
    void recordingRefusedBeforeAnyFrame();
    void recordingDecodesIntoTheSentFrames();

private:
    // The module on a link, for a test that sends to it or reads from it; false when it could
    // not be reached.
    bool connectModule();
    // Waits until at least count bytes have reached the simulator or the timeout passes. It
    // returns everything received since init, not just count bytes.
    QByteArray waitForModuleBytes(int count);
    // Overwrites this test's copy of the command file, GBK-encoded. A page built after the call
    // shows the new content.
    void useCommandFile(const QByteArray& json);

    TestEnvironment m_environment;
    // Kept across the rows of one data-driven test and dropped between test functions.
    std::unique_ptr<SimulatorLink> m_link;
    QByteArray m_linkFunction; // the test whose module it is
    QByteArray m_atModule;     // what the simulator received since init()
    // Holds one command file per test function; the files go with the test object.
    QTemporaryDir m_files;
    // Path of the current test function's command file, set in init.
    QString m_commandFile;
};

void TestSerialPortAssistantWidget::initTestCase() {
    Q_INIT_RESOURCE(resources);
    QVERIFY(m_environment.isValid());
}

void TestSerialPortAssistantWidget::init() {
    // The rows of one table share their module and the process's state; any other test starts
    // from scratch.
    if (!m_link || m_linkFunction != QTest::currentTestFunction()) {
        m_link.reset();
        TestEnvironment::resetProcessState();
        resetServedLink();
    }
    // One file name per test function, so rows of the same test reuse it. The old copy is removed
    // first because QFile::copy fails when the target exists.
    m_commandFile = m_files.filePath(QString("at_command_%1.json").arg(QTest::currentTestFunction()));
    QFile::remove(m_commandFile);
    QVERIFY(QFile::copy(SettingManager::instance().serialAssistantFile(), m_commandFile));
    // A copy can keep the source's read-only permissions. Owner read and write lets the page save
    // edits to it.
    QFile(m_commandFile).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Points the page at the copy, so edits and deletes never touch the default file.
    SettingManager::instance().setSerialAssistantPath(m_commandFile);
    // Bytes the simulator received before this test or row are not counted.
    m_atModule.clear();
}

void TestSerialPortAssistantWidget::cleanup() {
    // Clearing m_link here also makes init reset the process state and the served link, since it
    // then finds no link.
    if (QTest::currentTestFailed())
        m_link.reset(); // the next row starts from a module in a known state
}

void TestSerialPortAssistantWidget::cleanupTestCase() {
    m_link.reset();
}

// Reuses any existing link, including one from an earlier row of the same test function. It
// returns false only when a newly made link fails to connect.
bool TestSerialPortAssistantWidget::connectModule() {
    if (m_link)
        return true;
    // A module of its own for every test that talks to one: bytes a test leaves half a frame
    // must not swallow the next test's commands. The rows of a table share theirs: they check
    // only the bytes that reach it.
    SimOptions options;
    options.rateHz = kRate;
    options.stream = SimOptions::Stream::Off; // the tests start the stream from the page
    m_link = std::make_unique<SimulatorLink>(options);
    m_linkFunction = QTest::currentTestFunction();
    if (!m_link->connect())
        return false;
    // Every byte the simulator gets from the port is collected, and tests compare what actually
    // went down the line.
    connect(&m_link->simulator(), &ModuleSimulator::serialBytesReceived, this,
            [this](const QByteArray& bytes) { m_atModule += bytes; });
    QTest::qWait(200); // the panel's start-up queries are over
    // Anything the start-up queries sent is dropped, so the test sees only its own bytes.
    m_atModule.clear();
    return true;
}

QByteArray TestSerialPortAssistantWidget::waitForModuleBytes(int count) {
    // The wait's result is ignored. A timeout shows up as a shorter array in the caller's
    // comparison.
    PageMessageLog::waitFor([&] { return m_atModule.size() >= count; }, kTimeoutMs);
    QTest::qWait(100); // nothing more follows
    return m_atModule;
}

void TestSerialPortAssistantWidget::useCommandFile(const QByteArray& json) {
    QVERIFY(writeGbkJson(m_commandFile, json));
}

// ---- sending ----

void TestSerialPortAssistantWidget::typedTextReachesTheModule_data() {
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("autoLineEnd");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("echo");
    // In text, the auto line end adds CR LF: a lone LF becomes CR LF, an existing CR LF is not
    // doubled, and typed \r and \n become control bytes. With the auto line end off, those escapes
    // stay as literal characters.
    QTest::newRow("line end appended")
        << false << true << "AT+VERSION" << QByteArray("AT+VERSION\r\n") << "AT+VERSION\r\n";
    QTest::newRow("LF becomes CR LF") << false << true << "AT+SAVE\n"
                                      << QByteArray("AT+SAVE\r\n") << "AT+SAVE\r\n";
    QTest::newRow("CR LF kept") << false << true << "AT+SAVE\r\n"
                                << QByteArray("AT+SAVE\r\n") << "AT+SAVE\r\n";
    QTest::newRow("typed escapes") << false << true << "AT+A\\r\\nAT+B\\r\\n"
                                   << QByteArray("AT+A\r\nAT+B\r\n") << "AT+A\r\nAT+B\r\n";
    QTest::newRow("no line end") << false << false << "AT+A\\r\\n"
                                 << QByteArray("AT+A\\r\\n") << "AT+A\\r\\n";
    // In hex, spaces, commas and line breaks only separate digits. "55\nAA\n0 1,7" pairs up as 55
    // AA 01, and the lone 7 becomes 07.
    QTest::newRow("hex") << true << true << "55 AA,01" << QByteArray::fromHex("55AA01") << "55 AA 01";
    QTest::newRow("hex over lines, lone last digit")
        << true << false << "55\nAA\n0 1,7" << QByteArray::fromHex("55AA0107") << "55 AA 01 07";
}

void TestSerialPortAssistantWidget::typedTextReachesTheModule() {
    QFETCH(bool, hex);
    QFETCH(bool, autoLineEnd);
    QFETCH(QString, typed);
    QFETCH(QByteArray, expected);
    QFETCH(QString, echo);
    QVERIFY(connectModule());
    FrontPage<SerialPortAssistantWidget> page;
    if (hex)
        click(page, "radioButton_sen_set_hex");
    if (!autoLineEnd)
        click(page, "checkBox_auto_enter");
    send(page, typed);

    // The module receives exactly the expected bytes, and the sent counter and its label count the
    // same number.
    QCOMPARE(waitForModuleBytes(expected.size()), expected);
    QCOMPARE(page.sentTotal(), quint32(expected.size()));
    QCOMPARE(child<QLabel>(page, "label_send_total_byte")->text(),
             QString::fromUtf8("发送总字节数：%1").arg(expected.size()));
    const QString shown = recvEdit(page)->toPlainText();
    // The echo opens with a millisecond time stamp and the form of the sent text, HEX or ASCII,
    // followed by ">" and a line break.
    const QRegularExpression prefix(
        QString("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\]# Send %1 >\n")
            .arg(hex ? "HEX" : "ASCII"));
    QVERIFY2(prefix.match(shown).hasMatch(), qPrintable(shown));
    // The view keeps the text; its line ends read back as line feeds.
    QCOMPARE(shown.mid(shown.indexOf(">\n") + 2), QString(echo).replace("\r\n", "\n"));
    // History keeps hex text as it was typed, but text as the bytes sent, so "AT+VERSION" is
    // stored as "AT+VERSION\r\n".
    QCOMPARE(page.history().entries(), QStringList{hex ? typed : QString::fromLatin1(expected)});
}

void TestSerialPortAssistantWidget::invalidHexIsRefused() {
    QVERIFY(connectModule());
    PromptRecorder prompts;
    FrontPage<SerialPortAssistantWidget> page;
    click(page, "radioButton_sen_set_hex");
    // G is not a hex digit, so the send is refused with a critical message, and nothing is sent,
    // counted, kept in history or echoed.
    send(page, "5G");
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(prompts.messages[0].title, QString::fromUtf8("错误"));
    QCOMPARE(prompts.messages[0].text, QString::fromUtf8("非法的十六进制字符串"));
    // Gives any stray bytes time to reach the simulator before checking that none came.
    QTest::qWait(300);
    QCOMPARE(m_atModule, QByteArray());
    QCOMPARE(page.sentTotal(), 0u);
    QVERIFY(page.history().isEmpty());
    QCOMPARE(recvEdit(page)->toPlainText(), QString());

    // Empty text gets a prompt of its own instead of sending nothing.
    send(page, "");
    QCOMPARE(prompts.messages.size(), 2);
    QCOMPARE(prompts.messages[1].text, QString::fromUtf8("请输入命令"));
}

void TestSerialPortAssistantWidget::nothingIsSentDuringAnUpgrade() {
    QVERIFY(connectModule());
    PromptRecorder prompts;
    FrontPage<SerialPortAssistantWidget> page;
    {
        // While the upgrade object lives the send is refused with a prompt. The check after the
        // block confirms nothing went out later either.
        const FollowedUpgrade upgrade;
        send(page, "AT+HELLO");
    }
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].text, QString::fromUtf8("固件正在升级当中，升级结束后再发送"));
    QTest::qWait(300);
    QCOMPARE(m_atModule, QByteArray());
    QCOMPARE(page.sentTotal(), 0u);
}

void TestSerialPortAssistantWidget::historyResendsTheSameBytes() {
    QVERIFY(connectModule());
    FrontPage<SerialPortAssistantWidget> page;
    click(page, "radioButton_sen_set_hex");
    send(page, "55 AA,01");
    send(page, "02 03");
    // Two hex sends of 3 and 2 bytes arrive back to back as 5 bytes, in order.
    QCOMPARE(waitForModuleBytes(5), QByteArray::fromHex("55AA010203"));
    // The history pane records the first command exactly once, in its typed form.
    QCOMPARE(child<QTextEdit>(page, "textEdit_history_send")->toPlainText().count("# Send HEX >55 AA,01"), 1);

    // "Last" first shows the command just sent, then the older ones; the oldest stays.
    const char* last = "btn_last_history_send";
    const char* next = "btn_next_history_send";
    // Each step clicks a button and names the send box text expected after it. Last walks from
    // newest to oldest and stops at the oldest; next walks back and stops at the newest.
    const struct {
        const char* button;
        const char* shown;
    } steps[] = {{last, "02 03"}, {last, "55 AA,01"}, {last, "55 AA,01"}, {next, "02 03"},
                 {next, "02 03"}, {last, "02 03"},    {last, "55 AA,01"}};
    for (const auto& step : steps) {
        click(page, step.button);
        QCOMPARE(sendEdit(page)->toPlainText(), QString(step.shown));
    }
    // Clearing the collected bytes means only the resend is checked, not the two earlier sends.
    m_atModule.clear();
    click(page, "btn_send_command");
    // Resending the recalled entry puts the same 3 bytes on the line as the first send did.
    QCOMPARE(waitForModuleBytes(3), QByteArray::fromHex("55AA01"));
}

void TestSerialPortAssistantWidget::cyclicSendRepeatsUntilUnchecked() {
    QVERIFY(connectModule());
    PromptRecorder prompts;
    FrontPage<SerialPortAssistantWidget> page;
    click(page, "checkBox_while");
    // The period field is read as milliseconds, so the cycle repeats every 50 ms.
    child<QLineEdit>(page, "lineEdit")->setText("50");
    send(page, "AT+X");
    QVERIFY(page.isCycling());
    constexpr int kCyclingMs = 1000;
    QTest::qWait(kCyclingMs);

    // A second send while cycling is refused with a warning, and its text never reaches the
    // module.
    send(page, "AT+Y");
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].title, QString::fromUtf8("警告"));
    QCOMPARE(prompts.messages[0].text, QString::fromUtf8("正在循环发送命令中，请取消勾选之后再发送"));

    click(page, "checkBox_while");
    QVERIFY(QTest::qWaitFor([&] { return !page.isCycling(); }, kTimeoutMs));
    QTest::qWait(200);
    const QByteArray arrived = m_atModule;
    // Each send is "AT+X" plus the auto line end, 6 bytes, so the byte count must be exactly sends
    // × 6.
    const int sends = arrived.count("AT+X\r\n");
    QCOMPARE(arrived.size(), sends * 6); // nothing else, "AT+Y" least of all
    // A 50 ms pause: at most one send per 50 ms of the cycling, with 500 ms to spare, and a
    // fair share of them.
    QVERIFY2(sends >= kCyclingMs / 50 / 4 && sends <= (kCyclingMs + 500) / 50 + 1,
             qPrintable(QString::number(sends)));
    QTest::qWait(300);
    // Nothing more arrives in the 300 ms after the box is unchecked.
    QCOMPARE(m_atModule.size(), arrived.size()); // it stopped
    // Every byte handed to the port is counted.
    QVERIFY(QTest::qWaitFor([&] { return page.sentTotal() == quint32(arrived.size()); }, kTimeoutMs));
    QCOMPARE(child<QLabel>(page, "label_send_total_byte")->text(),
             QString::fromUtf8("发送总字节数：%1").arg(arrived.size()));
    // Only one entry enters history, however often the cycle resent it.
    QCOMPARE(page.history().entries(), QStringList{"AT+X\r\n"});
}

void TestSerialPortAssistantWidget::periodField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("period");
    // Text that is empty, zero, not a number, negative or above 65535 falls back to 1000 ms.
    // Values from 1 to 65535 are used as they stand.
    QTest::newRow("empty") << "" << 1000;
    QTest::newRow("zero") << "0" << 1000;
    QTest::newRow("not a number") << "fast" << 1000;
    QTest::newRow("negative") << "-5" << 1000;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("50") << "50" << 50;
    QTest::newRow("largest") << "65535" << 65535;
    QTest::newRow("too large") << "65536" << 1000;
}

void TestSerialPortAssistantWidget::periodField() {
    QFETCH(QString, text);
    QFETCH(int, period);
    QCOMPARE(int(CyclicSender::periodFromText(text)), period);
}

// ---- receiving ----

void TestSerialPortAssistantWidget::receivedBlocksAreShownInTheChosenForm_data() {
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("time");
    QTest::addColumn<QString>("shown");
    // "OK\r\n" and "READY" form one block. As text, the CR LF reads back as a line break; in hex,
    // all 9 bytes appear, 0D 0A included.
    QTest::newRow("text with time") << false << true << "[T]# RECV ASCII >\nOK\nREADY";
    QTest::newRow("hex with time") << true << true << "[T]# RECV HEX >\n4F 4B 0D 0A 52 45 41 44 59";
    QTest::newRow("text alone") << false << false << "OK\nREADY";
    QTest::newRow("hex alone") << true << false << "4F 4B 0D 0A 52 45 41 44 59";
}

void TestSerialPortAssistantWidget::receivedBlocksAreShownInTheChosenForm() {
    QFETCH(bool, hex);
    QFETCH(bool, time);
    QFETCH(QString, shown);
    FrontPage<SerialPortAssistantWidget> page;
    if (hex)
        click(page, "radioButton_recv_set_hex");
    if (!time)
        click(page, "checkBox_show_time_msg");
    // Two reads within one display period make one block.
    Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::ReceivedBytes,
                                                                      QByteArray("OK\r\n"), QVariant());
    Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::ReceivedBytes,
                                                                      QByteArray("READY"), QVariant());
    QVERIFY(QTest::qWaitFor([&] { return !recvEdit(page)->toPlainText().isEmpty(); }, kTimeoutMs));
    // The real time stamp is replaced by [T], so the rows compare without depending on the clock.
    const QString text = recvEdit(page)->toPlainText().replace(
        QRegularExpression("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\]"), "[T]");
    QCOMPARE(text, shown);
    // Both reads land in one block, and the total counts 4 + 5 = 9 bytes.
    QCOMPARE(page.receiveBuffer().blockCount(), quint16(1));
    QCOMPARE(child<QLabel>(page, "label_recv_total_byte")->text(), QString::fromUtf8("接收总字节数：9"));

    // Resetting the total clears the counter and its label but not the view; the clear button then
    // empties the view.
    click(page, "btn_reset_recv_total_byte");
    QCOMPARE(child<QLabel>(page, "label_recv_total_byte")->text(), QString::fromUtf8("接收总字节数：0"));
    QCOMPARE(page.receiveBuffer().total(), 0u);
    click(page, "btn_clear_recv");
    QCOMPARE(recvEdit(page)->toPlainText(), QString());
}

void TestSerialPortAssistantWidget::bytesReachThePageOnlyWhileItIsShown() {
    FrontPage<SerialPortAssistantWidget> page;
    // Bytes that arrive while the page is inactive are dropped, not kept for later. ParamPageBytes
    // is never taken, whether the page is active or not.
    page.setActive(false);
    Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::ReceivedBytes,
                                                                      QByteArray("elsewhere"), QVariant());
    Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::ParamPageBytes,
                                                                      QByteArray("other id"), QVariant());
    page.setActive(true);
    Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::ParamPageBytes,
                                                                      QByteArray("other id"), QVariant());
    QTest::qWait(250);
    QCOMPARE(page.receiveBuffer().total(), 0u);
    QCOMPARE(recvEdit(page)->toPlainText(), QString());
}

void TestSerialPortAssistantWidget::hiddenReceiveShowsTheReply() {
    QVERIFY(connectModule());
    FrontPage<SerialPortAssistantWidget> page;
    // With checkBox_no_show ticked, the echo of the send still appears at once, but received bytes
    // are held back.
    click(page, "checkBox_no_show");
    click(page, "radioButton_sen_set_hex");
    send(page, versionRequestText());
    const QString echo = recvEdit(page)->toPlainText();
    QVERIFY(echo.contains("# Send HEX >\n55 AA 01 00 18 00"));
    // The version answer carries the board code; it shows only through the reply timer.
    QTest::qWait(300);
    // After 300 ms the reply's "SIMU" sits in the pending bytes but not yet in the view.
    QVERIFY(page.receiveBuffer().pending().contains("SIMU"));
    QCOMPARE(recvEdit(page)->toPlainText(), echo);
    QVERIFY(QTest::qWaitFor([&] { return recvEdit(page)->toPlainText().contains("SIMU"); }, kTimeoutMs));
    // The reply is appended after the echo, and without a RECV header line.
    QVERIFY(recvEdit(page)->toPlainText().startsWith(echo));
    QVERIFY(!recvEdit(page)->toPlainText().contains("RECV"));
}

void TestSerialPortAssistantWidget::fastStreamIsShownInBoundedBlocks() {
    QVERIFY(connectModule());
    PageMessageLog log;
    FrontPage<SerialPortAssistantWidget> page;
    click(page, "radioButton_recv_set_hex");
    click(page, "radioButton_sen_set_hex");
    // The AHRS stream runs at kRate, with hex shown for both directions, from the first send until
    // the second one stops it.
    send(page, streamModeText(page, StreamMode::Ahrs));
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::qWait(1500);
    send(page, streamModeText(page, StreamMode::CommandMode));
    QTest::qWait(300);
    const qint64 ms = elapsed.elapsed();

    qint64 delivered = 0;
    for (const PageMessageLog::Message& message : log.withId(PageMessage::ReceivedBytes))
        delivered += message.var1.toByteArray().size();
    // At 1000 frames per second for 1.5 s, far more than 40000 bytes arrive. The buffer's total
    // must equal the sum of the delivered reads exactly.
    QVERIFY2(delivered > 40 * 1000, qPrintable(QString::number(delivered)));
    QCOMPARE(qint64(page.receiveBuffer().total()), delivered);
    // One block per display period at most, however many reads came.
    QVERIFY2(page.receiveBuffer().blockCount() <= ms / 100 + 2,
             qPrintable(QString::number(page.receiveBuffer().blockCount())));
    // More reads than blocks shows that reads were merged into shared blocks.
    QVERIFY(log.count(PageMessage::ReceivedBytes) > page.receiveBuffer().blockCount());
}

// ---- long commands ----

void TestSerialPortAssistantWidget::generatedFrameChecksAndParsesBack() {
    PromptRecorder prompts;
    FrontPage<SerialPortAssistantWidget> page;
    child<QLineEdit>(page, "lineEdit_id")->setText("1");
    // With only id 1 set, the generator yields versionRequestText and writes 0 into all six
    // parameter fields.
    click(page, "btn_gen_command");
    QCOMPARE(sendEdit(page)->toPlainText(), versionRequestText());
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(child<QLineEdit>(page, qPrintable(QString("lineEdit_param%1").arg(i)))->text(),
                 QString("0"));
    // The check of a freshly generated frame passes with an information prompt.
    click(page, "btn_check_cmd");
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, QMessageBox::Information);
    QCOMPARE(prompts.messages[0].title, QString::fromUtf8("提示"));
    QCOMPARE(prompts.messages[0].text, QString::fromUtf8("校验通过"));

    // Round trip: id 14 and six parameters are generated, the fields are cleared, and the values
    // are parsed back from the send box.
    const QStringList typed = {"14", "1.5", "-0.25", "21", "-1", "-7", "2147483647"};
    child<QLineEdit>(page, "lineEdit_id")->setText(typed[0]);
    for (int i = 1; i <= 6; ++i)
        child<QLineEdit>(page, qPrintable(QString("lineEdit_param%1").arg(i)))->setText(typed[i]);
    click(page, "btn_gen_command");
    for (QLineEdit* field : page.findChildren<QLineEdit*>(QRegularExpression("^lineEdit_(id|param\\d)$")))
        field->clear();
    click(page, "btn_parse_command");
    // Floats come back with five decimals. Parameter 4 typed as -1 comes back as 4294967295, the
    // same 32 bits read unsigned, while parameter 5 keeps its sign.
    const QStringList parsed = {"14", "1.50000", "-0.25000", "21", "4294967295", "-7", "2147483647"};
    QCOMPARE(child<QLineEdit>(page, "lineEdit_id")->text(), parsed[0]);
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(child<QLineEdit>(page, qPrintable(QString("lineEdit_param%1").arg(i)))->text(), parsed[i]);

    sendEdit(page)->clear();
    click(page, "btn_parse_command");
    // Parsing an empty send box gives a warning instead of values.
    QCOMPARE(prompts.messages.last().text, QString::fromUtf8("解析内容不能为空"));
    QCOMPARE(prompts.messages.last().icon, QMessageBox::Warning);
}

void TestSerialPortAssistantWidget::checkReportsMalformedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    const QString unknown = QString::fromUtf8("未知字符,请保持格式一致,以逗号(,)或者空格( )分割");
    QString corrupted = versionRequestText();
    // The last hex pair is replaced with 35, so the text stays well formed but its check fails.
    corrupted.replace(corrupted.size() - 2, 2, "35");
    // Empty text and anything other than separated two-digit pairs give warnings. Well-formed
    // pairs give critical errors when there are too few, as with 3, or when the check fails.
    QTest::newRow("empty") << "" << int(QMessageBox::Warning) << "警告" << QString::fromUtf8("命令不能为空");
    QTest::newRow("unknown characters") << "55,AA,0G" << int(QMessageBox::Warning) << "警告" << unknown;
    QTest::newRow("too short") << "55 AA 01" << int(QMessageBox::Critical) << "错误"
                               << QString::fromUtf8("检验字符串长度过短");
    // Four-digit groups count as unknown characters, not as too short.
    QTest::newRow("too few parts") << "55AA 0100 1800" << int(QMessageBox::Warning) << "警告" << unknown;
    QTest::newRow("wrong CRC") << corrupted << int(QMessageBox::Critical) << "错误"
                               << QString::fromUtf8("校验失败");
}

void TestSerialPortAssistantWidget::checkReportsMalformedText() {
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, message);
    PromptRecorder prompts;
    FrontPage<SerialPortAssistantWidget> page;
    sendEdit(page)->setPlainText(text);
    click(page, "btn_check_cmd");
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(int(prompts.messages[0].icon), icon);
    QCOMPARE(prompts.messages[0].title, QString::fromUtf8(title.toUtf8()));
    QCOMPARE(prompts.messages[0].text, message);
}

// ---- panes and tables ----

void TestSerialPortAssistantWidget::sidePanes() {
    FrontPage<SerialPortAssistantWidget> page;
    page.resize(1000, 650);
    page.show();
    // Splitter sizes mean something only once the window is laid out and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* splitter = child<QSplitter>(page, "splitter");
    auto* quick = child<QTabWidget>(page, "tabWidget_quick");
    // A size of 0 for the splitter's second pane means the quick pane is collapsed; it starts on
    // tab 2.
    QCOMPARE(splitter->sizes().value(1), 0);
    QCOMPARE(quick->currentIndex(), 2);

    // The quick command button opens the pane on tab 0.
    click(page, "btn_quick_command");
    QVERIFY(splitter->sizes().value(1) > 0);
    QCOMPARE(quick->currentIndex(), 0);
    // With the pane open, the reference button only switches to tab 2.
    click(page, "btn_view_cmd_index");
    QCOMPARE(quick->currentIndex(), 2);
    // A second press of the quick command button collapses the pane again.
    click(page, "btn_quick_command");
    QCOMPARE(splitter->sizes().value(1), 0);
    // With the pane closed, the reference button opens it, already on tab 2.
    click(page, "btn_view_cmd_index");
    QVERIFY(splitter->sizes().value(1) > 0);
    QCOMPARE(quick->currentIndex(), 2);
}

void TestSerialPortAssistantWidget::commandTableFollowsTheFile() {
    {
        FrontPage<SerialPortAssistantWidget> page;
        auto* table = child<QTableWidget>(page, "tableWidget_at");
        QCOMPARE(table->rowCount(), 17); // the default file
        QCOMPARE(table->item(0, 0)->text(), QString("AT+VERSION"));
        QCOMPARE(table->item(0, 1)->text(), QString::fromUtf8("查询版本号"));
    }
    // Command 5 and description 7 are not strings. A row is made for each of the three commands,
    // but the store keeps only the string commands.
    useCommandFile(R"({"commands": ["AT+A", 5, "AT+B"], "descriptions": ["", "second", 7]})");
    FrontPage<SerialPortAssistantWidget> page;
    auto* table = child<QTableWidget>(page, "tableWidget_at");
    QCOMPARE(table->columnCount(), 5);
    QStringList titles;
    for (int c = 0; c < 5; ++c)
        titles << table->horizontalHeaderItem(c)->text();
    QCOMPARE(titles, QString::fromUtf8("命令,说明,操作1,操作2,操作3").split(','));
    QVERIFY(!table->verticalHeader()->isHidden());
    // Rows for every entry of the command array; the texts only for the string commands.
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(page.commandStore().commands(), (QStringList{"AT+A", "AT+B"}));
    QCOMPARE(table->item(0, 0)->text(), QString("AT+A"));
    // An empty description shows a placeholder on loading. Editing and adding use a different
    // placeholder, which is also written to the file.
    QCOMPARE(table->item(0, 1)->text(), QString::fromUtf8("暂无介绍"));
    // Row 1 shows description "second" although its command 5 is not a string.
    QCOMPARE(table->item(1, 1)->text(), QString("second"));
    QVERIFY(!(table->item(0, 0)->flags() & Qt::ItemIsEditable));
    const char* captions[] = {"选择", "编辑", "删除"};
    for (int c = 0; c < 3; ++c) {
        // Columns 2 to 4 hold the select, edit and delete buttons. Each carries its row in the
        // "index" property and a borderless style.
        QPushButton* button = rowButton(table, 1, 2 + c);
        QCOMPARE(button->text(), QString::fromUtf8(captions[c]));
        QCOMPARE(button->property("index").toInt(), 1);
        QCOMPARE(button->styleSheet(), QString("QPushButton{ border: 0px }"));
    }
    // Select on row 1 takes index 1 of the string-only store, which is "AT+B", and puts it in the
    // send box.
    rowButton(table, 1, 2)->click();
    QCOMPARE(sendEdit(page)->toPlainText(), QString("AT+B"));

    // After a delete the rows are shown as on loading, empty descriptions included.
    useCommandFile(R"({"commands": ["AT+A", "AT+B", "AT+C"], "descriptions": ["first", "", "third"]})");
    SerialPortAssistantWidget deleting;
    auto* rows = child<QTableWidget>(deleting, "tableWidget_at");
    // Deleting row 0 leaves AT+B, with its empty description shown as the placeholder, and AT+C.
    rowButton(rows, 0, 4)->click();
    QCOMPARE(rows->rowCount(), 2);
    QCOMPARE(rows->item(0, 1)->text(), QString::fromUtf8("暂无介绍"));
    QCOMPARE(rows->item(1, 1)->text(), QString("third"));

    // Content that is not JSON leaves the table with no rows.
    useCommandFile("not json");
    SerialPortAssistantWidget broken;
    QCOMPARE(child<QTableWidget>(broken, "tableWidget_at")->rowCount(), 0);
}

void TestSerialPortAssistantWidget::commandTableEditing() {
    PromptRecorder prompts;
    useCommandFile(R"({"commands": ["AT+A", "AT+B"], "descriptions": ["first", "second"]})");
    FrontPage<SerialPortAssistantWidget> page;
    auto* table = child<QTableWidget>(page, "tableWidget_at");
    QPushButton* edit = rowButton(table, 1, 3);
    // The edit button switches its caption and makes both cells of its row editable.
    edit->click();
    QCOMPARE(edit->text(), QString::fromUtf8("完成"));
    QVERIFY(table->item(1, 0)->flags() & Qt::ItemIsEditable);
    QVERIFY(table->item(1, 1)->flags() & Qt::ItemIsEditable);

    // An empty command is refused and the row stays in edit mode.
    table->item(1, 0)->setText("");
    // Finishing with an empty command shows a warning, keeps the row in edit mode and leaves the
    // file's second command as it was.
    edit->click();
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].title, QString::fromUtf8("警告"));
    QCOMPARE(prompts.messages[0].text, QString::fromUtf8("AT指令不能为空"));
    QCOMPARE(edit->text(), QString::fromUtf8("完成"));
    QVERIFY(table->item(1, 0)->flags() & Qt::ItemIsEditable);
    QCOMPARE(readGbkJson(m_commandFile).value("commands").toArray().at(1).toString(), QString("AT+B"));

    table->item(1, 0)->setText("AT+CHANGED");
    table->item(1, 1)->setText("");
    // Finishing with an empty description writes the placeholder to both the cell and the file.
    edit->click();
    QCOMPARE(edit->text(), QString::fromUtf8("编辑"));
    QVERIFY(!(table->item(1, 0)->flags() & Qt::ItemIsEditable));
    QCOMPARE(table->item(1, 1)->text(), QString::fromUtf8("暂无描述"));
    const QJsonObject file = readGbkJson(m_commandFile);
    QCOMPARE(file.value("commands").toArray(), QJsonArray({"AT+A", "AT+CHANGED"}));
    QCOMPARE(file.value("descriptions").toArray(), QJsonArray({"first", QString::fromUtf8("暂无描述")}));
    // The file is GBK text.
    QFile raw(m_commandFile);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // The placeholder's GBK bytes are found in the raw file, so it was not written as UTF-8.
    QVERIFY(
        raw.readAll().contains(QTextCodec::codecForName("gbk")->fromUnicode(QString::fromUtf8("暂无描述"))));
}

void TestSerialPortAssistantWidget::deletingTheOnlyCommand() {
    useCommandFile(R"({"commands": ["AT+ONLY"], "descriptions": ["the one"]})");
    FrontPage<SerialPortAssistantWidget> page;
    auto* table = child<QTableWidget>(page, "tableWidget_at");
    // Deleting the only row keeps the five column headers and writes both arrays as empty, rather
    // than dropping the keys.
    rowButton(table, 0, 4)->click();
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(table->columnCount(), 5);
    QCOMPARE(table->horizontalHeaderItem(4)->text(), QString::fromUtf8("操作3"));
    const QJsonObject file = readGbkJson(m_commandFile);
    QCOMPARE(file, QJsonObject({{"commands", QJsonArray()}, {"descriptions", QJsonArray()}}));
}

void TestSerialPortAssistantWidget::addingCommands() {
    PromptRecorder prompts;
    useCommandFile(R"({"commands": ["AT+A", "AT+B"], "descriptions": ["first", "second"]})");
    FrontPage<SerialPortAssistantWidget> page;
    auto* table = child<QTableWidget>(page, "tableWidget_at");

    // Armed before the click that opens the dialog, with an empty description.
    answerAddDialog("AT+NEW", "");
    click(page, "btn_add_at_command");
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(2, 0)->text(), QString("AT+NEW"));
    QCOMPARE(table->item(2, 1)->text(), QString::fromUtf8("暂无描述"));
    // The new row's buttons carry index 2, its row.
    QCOMPARE(rowButton(table, 2, 4)->property("index").toInt(), 2);
    QJsonObject file = readGbkJson(m_commandFile);
    QCOMPARE(file.value("commands").toArray(), QJsonArray({"AT+A", "AT+B", "AT+NEW"}));
    QCOMPARE(file.value("descriptions").toArray().last().toString(), QString::fromUtf8("暂无描述"));

    // The buttons of rows after a deleted one are numbered again.
    rowButton(table, 0, 4)->click();
    QCOMPARE(table->rowCount(), 2);
    // After row 0 is deleted, the former row 2 becomes row 1, and its select button, now index 1,
    // picks AT+NEW.
    QCOMPARE(rowButton(table, 1, 2)->property("index").toInt(), 1);
    rowButton(table, 1, 2)->click();
    QCOMPARE(sendEdit(page)->toPlainText(), QString("AT+NEW"));

    // An empty command in the dialog is refused, and neither the table nor the file changes.
    answerAddDialog("", "no command");
    click(page, "btn_add_at_command");
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].text, QString::fromUtf8("AT指令不能为空"));
    QCOMPARE(table->rowCount(), 2);
    file = readGbkJson(m_commandFile);
    QCOMPARE(file.value("commands").toArray(), QJsonArray({"AT+B", "AT+NEW"}));
}

void TestSerialPortAssistantWidget::referenceTable() {
    FrontPage<SerialPortAssistantWidget> page;
    auto* table = child<QTableWidget>(page, "tableWidget_cmd_index");
    // A read-only table of 10 rows and 4 columns with the row header hidden.
    QCOMPARE(table->rowCount(), 10);
    QCOMPARE(table->columnCount(), 4);
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    const QStringList titles = QString::fromUtf8("命令ID,参数1,参数3,功能描述").split(',');
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(table->horizontalHeaderItem(c)->text(), titles[c]);
        // Row 0 repeats the header texts as ordinary items.
        QCOMPARE(table->item(0, c)->text(), titles[c]);
    }
    QCOMPARE(table->item(3, 1)->text(), QString("<mode>"));
    QCOMPARE(table->item(8, 2)->text(), QString("21"));
    QCOMPARE(table->item(9, 3)->text(),
             QString::fromUtf8("内部滤波器配置，定义同SPI加速度计和陀螺仪滤波配\n置，默认0xBB，即47Hz"));
}

// ---- recording ----

void TestSerialPortAssistantWidget::recordingRefusedBeforeAnyFrame() {
    QVERIFY(connectModule());
    SerialPortManager::instance()->servedLink()->dataSeen =
        false; // as after a new connection, before the first frame
    PromptRecorder prompts;
    QSignalSpy toWorker(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    FrontPage<SerialPortAssistantWidget> page;
    // With no frame seen, the click is undone and one prompt is shown. No file dialog opens and
    // nothing goes to the worker.
    click(page, "checkBox_save_data");
    QVERIFY(!child<QCheckBox>(page, "checkBox_save_data")->isChecked());
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].text, QString::fromUtf8("未成功连接设备"));
    QVERIFY(prompts.fileCaptions.isEmpty());
    QVERIFY(toWorker.isEmpty());
}

void TestSerialPortAssistantWidget::recordingDecodesIntoTheSentFrames() {
    QVERIFY(connectModule());
    PageMessageLog log;
    PromptRecorder prompts;
    QTemporaryDir dir;
    FrontPage<SerialPortAssistantWidget> page;
    click(page, "radioButton_sen_set_hex");
    send(page, streamModeText(page, StreamMode::Ahrs));
    // Recording needs a frame seen on the link, so the test waits for that and for more than 20
    // AHRS records.
    QVERIFY(PageMessageLog::waitFor(
        [&] {
            return SerialPortManager::instance()->servedLink()->dataSeen &&
                   log.count(PageMessage::AhrsRecord) > 20;
        },
        kTimeoutMs));

    auto* save = child<QCheckBox>(page, "checkBox_save_data");
    // With an empty chosen path the file dialog returns no path. The box stays unchecked and the
    // link does not record, while the dialog's caption is still logged.
    prompts.chosenPath.clear();
    save->click(); // cancelled
    QVERIFY(!save->isChecked());
    QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Assistant));
    QCOMPARE(prompts.fileCaptions, QStringList{QString::fromUtf8("保存二进制数据")});

    prompts.chosenPath = dir.filePath("stream.dat");
    save->click();
    QVERIFY(save->isChecked());
    QVERIFY(SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Assistant));
    // About one second of the 1000 Hz stream goes to the file.
    QTest::qWait(1000);
    save->click();
    QVERIFY(!SerialPortManager::instance()->servedLink()->recording(RecordingFiles::Assistant));
    QTest::qWait(300); // the worker closes the file
    // The stream stops only after recording ends, so the file begins and ends mid-stream.
    send(page, streamModeText(page, StreamMode::CommandMode));
    QVERIFY(prompts.messages.isEmpty());

    QTemporaryDir out;
    // stop stays false, so decoding runs to the end of the file.
    const std::atomic<bool> stop{false};
    const DecodeOutcome outcome =
        decodeRecordedFile(prompts.chosenPath, out.path(), RecordDecoder::Ahrs, stop);
    QCOMPARE(outcome.result, DecodeOutcome::Decoded);
    QVERIFY2(outcome.errorCount <= 2,
             qPrintable(QString::number(outcome.errorCount))); // cut frames at the ends
    QFile output(outcome.outputPath);
    QVERIFY(output.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(output.readAll()).split('\n', Qt::SkipEmptyParts);
    // More than 500 rows are expected, half a second of frames at kRate.
    QVERIFY2(lines.size() > kRate / 2, qPrintable(QString::number(lines.size())));
    quint64 previous = 0;
    // The loop starts at index 1, so the first line is never compared.
    for (int i = 1; i < lines.size(); ++i) {
        // The time stamp divided by 1000 µs per frame gives the sample number; 2000000 µs, for
        // example, is sample 2000.
        const quint64 sample = lines[i].section(',', 0, 0).toULongLong() / (1000000 / kRate);
        // The first checked line sets the starting sample, and each later line must be the next
        // one, so any lost frame fails.
        QCOMPARE(sample, i == 1 ? sample : previous + 1); // no frame lost
        // Each row must equal the decoded motion-model AHRS record for the same sample at kRate.
        QCOMPARE(lines[i], decodedRow(motion::ahrs(sample, kRate)));
        previous = sample;
    }
}

QTEST_MAIN(TestSerialPortAssistantWidget)
#include "tst_serialportassistantwidget.moc"
