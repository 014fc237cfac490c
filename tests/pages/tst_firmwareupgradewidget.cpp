// The firmware upgrade page: its refusals and file-name rules, its two file tools on real
// files, a failure's cause kept in view, the CAN controls shown, and a run against the
// simulator's bootloader through the real serial panel and worker.

#include "core/firmwarecipher.h"
#include "core/firmwareimage.h"
#include "core/firmwarekey.h"
#include "core/protocolids.h"
#include "core/settingmanager.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "pages/firmware/firmwareupgradewidget.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/simulatorlink.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QtTest>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // In QFile, WriteOnly without Append already truncates, so fileAt can rewrite a path that an
    // earlier row created.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestFirmwareUpgradeWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void startRules_data();
    void startRules();
    void cancelWithoutLinkEndsAtOnce();
    void crcToolPadsOnlyShorterImages_data();
    void crcToolPadsOnlyShorterImages();
    void encryptionThenCrcName();
    void malformedKeyIsAnError();
    void failureKeepsItsCauseInView();
    void canControlsAreShown();
    void runAgainstTheSimulator();
    void controlsStayInsideTheirFramesWhenStretched_data();
    void controlsStayInsideTheirFramesWhenStretched();

private:
    template <class W> W* child(FirmwareUpgradeWidget& page, const char* name) {
        return page.findChild<W*>(name);
    }
    void click(FirmwareUpgradeWidget& page, const char* name) {
        // Sends real press and release events to the button's centre rather than calling its slot.
        QTest::mouseClick(child<QPushButton>(page, name), Qt::LeftButton);
    }

    // A stored file of this size at the test's own copy of path (under its temporary directory).
    QString fileAt(const QString& path, int size = 32) {
        // An empty path stays empty, so the "no file" row reaches the missing-file prompt.
        if (path.isEmpty())
            return path;
        // The row's path is placed under the temporary directory, so "/fw/imu.firmware" becomes
        // "<tmp>/fw/imu.firmware". Missing folders are created, and the file is filled with 0x5A
        // bytes. An empty string means the write failed.
        const QString local = m_dir.path() + path;
        QDir().mkpath(QFileInfo(local).path());
        return writeFile(local, QByteArray(size, '\x5A')) ? local : QString();
    }

    TestEnvironment m_environment;
    QTemporaryDir m_dir;
};

void TestFirmwareUpgradeWidget::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    // A run that no link carried ends with the test that started it.
    if (const FlashControlPtr run = SendDataHandleManager::instance()->runningUpgrade())
        run->finish();
    TestEnvironment::shortenPacing();
    // Clears any key a previous case stored, such as malformedKeyIsAnError's, so each case starts
    // with no configured key.
    SettingManager::instance().setFirmwareKeyHex(QString());
}

// The radio column picks the mode. The rows sent expect modes 1 for serial, 2 for compat, 0 for
// batch and 4 for PCAN. A prompt with mode ≥ 0 only informs, and the upgrade still starts.
void TestFirmwareUpgradeWidget::startRules_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("adapter");
    QTest::addColumn<QString>("prompt"); // "title/text", or empty
    QTest::addColumn<int>("mode");       // -1: nothing sent
    QTest::addColumn<int>("size");       // of the stored file
    QTest::newRow("no file") << "btn_serial_upload"
                             << "" << false << "提示/请打开文件再升级" << -1 << 32;
    QTest::newRow("serial") << "btn_serial_upload"
                            << "/fw/imu.firmware" << false << "" << 1 << 32;
    QTest::newRow("serial, other name: told, still starts")
        << "btn_serial_upload"
        << "/fw/imu.bin" << false << "提示/文件名不对" << 1 << 32;
    QTest::newRow("compat, other name") << "btn_quorra_updata"
                                        << "/fw/imu.bin" << false << "提示/文件名不对" << 2 << 32;
    QTest::newRow("adapter needs serial mode")
        << "btn_quorra_updata"
        << "/fw/imu.firmware" << true << "提示/USB转CAN模块升级必须选择串口模式" << -1 << 32;
    QTest::newRow("adapter, serial") << "btn_serial_upload"
                                     << "/fw/imu.firmware" << true << "" << 1 << 32;
    // Batch and PCAN read the expected CRC from "#CRC" in the file name, so "imu#CRC12.firmware"
    // yields 12.
    QTest::newRow("batch without #CRC") << "btn_ahrs_batch_updata"
                                        << "/fw/imu.firmware" << false << "警告/文件名格式不正确" << -1 << 32;
    QTest::newRow("batch") << "btn_ahrs_batch_updata"
                           << "/fw/imu#CRC12.firmware" << false << "" << 0 << 32;
    // Here the only dot is in a directory name, and the file name "imu#CRC12" has none after #CRC,
    // so the start is refused.
    QTest::newRow("PCAN without a dot after #CRC")
        << "btn_pcan_updata"
        << "/fw.d/imu#CRC12" << false << "警告/文件名格式不正确" << -1 << 32;
    QTest::newRow("PCAN") << "btn_pcan_updata"
                          << "/fw/imu#CRC12.firmware" << false << "" << 4 << 32;
    // Refused before the module is touched, in every mode.
    QTest::newRow("serial, empty image") << "btn_serial_upload"
                                         << "/fw/imu.firmware" << false << "警告/固件文件为空" << -1 << 0;
    QTest::newRow("compat, image shorter than its header")
        << "btn_quorra_updata"
        << "/fw/imu.firmware" << false << "警告/固件文件不完整：短于16字节的文件头" << -1 << 8;
    // 40 bytes is 2 × 16 + 8, which is not a whole number of 16-byte blocks. In the row above, 8
    // bytes is shorter than the 16-byte header.
    QTest::newRow("batch, not whole cipher blocks")
        << "btn_ahrs_batch_updata"
        << "/fw/imu#CRC12.firmware" << false << "警告/固件文件不完整：长度不是16字节的整数倍" << -1 << 40;
    QTest::newRow("PCAN, empty image") << "btn_pcan_updata"
                                       << "/fw/imu#CRC12.firmware" << false << "警告/固件文件为空" << -1 << 0;
    // An unreadable CRC would become 0, which a lost CRC reply matches.
    QTest::newRow("PCAN, CRC in the name not a number")
        << "btn_pcan_updata"
        << "/fw/imu#CRCabc.firmware" << false << "警告/文件名不对" << -1 << 32;
}

void TestFirmwareUpgradeWidget::startRules() {
    QFETCH(QString, radio);
    QFETCH(QString, path);
    QFETCH(bool, adapter);
    QFETCH(QString, prompt);
    QFETCH(int, mode);
    QFETCH(int, size);
    // Turns the row's path into a real file of the row's size.
    path = fileAt(path, size);
    PromptRecorder prompts;
    FirmwareUpgradeWidget page;
    QList<UpLoadData> sent;
    // Records each Upgrade message the page posts for the worker. The page is the context object,
    // so the connection ends with the page.
    connect(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU, &page,
            [&sent](int id, const QVariant& var1, const QVariant&) {
                if (id == WorkerMessage::Upgrade)
                    sent << var1.value<UpLoadData>();
            });
    child<QRadioButton>(page, qPrintable(radio))->setChecked(true);
    child<QLineEdit>(page, "lineEdit")->setText(path);
    if (adapter)
        page.on_checkBox_usb_to_can_ourself_updata_clicked(true);
    click(page, "btn_update");

    QCOMPARE(prompts.messages.size(), prompt.isEmpty() ? 0 : 1);
    if (!prompt.isEmpty())
        QCOMPARE(prompts.messages.first().title + "/" + prompts.messages.first().text, prompt);
    // The sent message, the running flag and the button text must all agree. A refused start sends
    // nothing and leaves the button showing its start text.
    QCOMPARE(sent.size(), mode < 0 ? 0 : 1);
    QCOMPARE(SendDataHandleManager::instance()->upgradeRunning(), mode >= 0);
    QCOMPARE(child<QPushButton>(page, "btn_update")->text(), QString(mode < 0 ? "升级" : "取消升级"));
    if (mode < 0)
        return;
    QCOMPARE(sent.first().upgradeMode, quint32(mode));
    QCOMPARE(sent.first().filePath, path);
    QCOMPARE(sent.first().baudRate, 115200u);
    QCOMPARE(sent.first().selfUpgradeAdapter, adapter);
    // Only PCAN is checked for the CRC parsed from the name.
    if (mode == UpgradeMode::Pcan)
        QCOMPARE(sent.first().expectedCrc, 12u);
}

// No SimulatorLink is connected, so nothing answers the run. The second click must still end it at
// once: the cancel flag is set, upgradeRunning() is false and the labels show the ended state.
void TestFirmwareUpgradeWidget::cancelWithoutLinkEndsAtOnce() {
    PromptRecorder prompts;
    FirmwareUpgradeWidget page;
    child<QLineEdit>(page, "lineEdit")->setText(fileAt("/fw/imu.firmware"));
    click(page, "btn_update");
    // The pointer is kept so the cancel flag can be read after the manager has let the run go.
    const FlashControlPtr run = SendDataHandleManager::instance()->runningUpgrade();
    QVERIFY(run);
    click(page, "btn_update");
    QVERIFY(run->cancelRequested());
    QVERIFY(!SendDataHandleManager::instance()->upgradeRunning());
    QCOMPARE(child<QPushButton>(page, "btn_update")->text(), QString("升级"));
    QCOMPARE(child<QLabel>(page, "label_upgrade")->text(), QString("升级结束："));
}

void TestFirmwareUpgradeWidget::crcToolPadsOnlyShorterImages_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("crcOver"); // bytes of the CRC: the image, then 0xFF
    // 0x3C000 is 245760 bytes. A 4096-byte image gets 241664 bytes of 0xFF added.
    QTest::newRow("shorter: padded to 0x3C000") << 4096 << 0x3C000;
    QTest::newRow("longer: as it is") << 0x3C000 + 1024 << 0x3C000 + 1024;
}

void TestFirmwareUpgradeWidget::crcToolPadsOnlyShorterImages() {
    QFETCH(int, size);
    QFETCH(int, crcOver);
    const QByteArray plain = UpgradeRig::plainImage(size);
    // The CRC tool's name keeps only the part before the first dot, so "tool.v1.firmware" becomes
    // "tool#CRC<crc>.firmware".
    const QString path = m_dir.filePath("tool.v1.firmware");
    // The file holds the image enciphered with the current key, so the tool must decipher it
    // before padding and summing.
    QVERIFY(writeFile(path, FirmwareCipher::encipher(plain, FirmwareKey::current())));
    PromptRecorder prompts;
    prompts.chosenPath = path;
    FirmwareUpgradeWidget page;
    click(page, "btn_crc_open_file");
    QCOMPARE(child<QLineEdit>(page, "lineEdit_filePath_crc")->text(), path);
    // spdlog's default logger is sent to a 64-line ring buffer for this one click only. The old
    // logger is restored right after, so later tests log as before.
    const auto previousLogger = spdlog::default_logger();
    const auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    auto logger = std::make_shared<spdlog::logger>("dazi", sink);
    logger->set_level(spdlog::level::debug);
    spdlog::set_default_logger(logger);
    click(page, "btn_crc");
    spdlog::set_default_logger(previousLogger);
    // Rebuilds the bytes the tool sums: the deciphered image, then 0xFF up to crcOver. The second
    // row adds no bytes.
    const QByteArray flash = plain + QByteArray(crcOver - size, char(0xFF));
    const quint32 crc = FirmwareImage::imageCrc(flash, 0);
    QCOMPARE(child<QTextEdit>(page, "textEdit_filePath_crc_calculated")->toPlainText(),
             m_dir.filePath("tool#CRC%1.firmware").arg(crc));
    // The log names the deciphered size, then the sum.
    QStringList lines;
    for (const std::string& line : sink->last_formatted())
        lines << QString::fromStdString(line);
    // Each pattern must match exactly one line. The double spaces follow the log's own format.
    QCOMPARE(lines.filter(QRegularExpression(QString("@\\d+ file  %1\\s*$").arg(size))).size(), 1);
    QCOMPARE(lines.filter(QString("sum =  %1").arg(crc)).size(), 1);
}

void TestFirmwareUpgradeWidget::encryptionThenCrcName() {
    const QString source = m_dir.filePath("app.bin");
    const QByteArray plain = UpgradeRig::plainImage(3000);
    QVERIFY(writeFile(source, plain));
    PromptRecorder prompts;
    FirmwareUpgradeWidget page;
    prompts.chosenPath = source;
    click(page, "btn_crypt_open_file");
    QCOMPARE(child<QLineEdit>(page, "lineEdit_filePath_crypt")->text(), source);
    const QString stored = m_dir.filePath("20240101-imu.firmware");
    prompts.chosenPath = stored;
    // The chooser answers the save path, and the encrypt tool writes the enciphered file there.
    click(page, "btn_crypt");
    QCOMPARE(child<QProgressBar>(page, "cryptProgressBar")->value(), 100);

    // The CRC tool then opens the file just written, so this checks the two tools chained.
    prompts.chosenPath = stored;
    click(page, "btn_crc_open_file");
    click(page, "btn_crc");
    const QString name = child<QTextEdit>(page, "textEdit_filePath_crc_calculated")->toPlainText();
    // Padded with zeros to whole blocks by the cipher, then with 0xFF by the tool.
    const quint32 crc =
        FirmwareImage::imageCrc(plain + QByteArray(8, '\0'), FirmwareImage::kCrcToolFlashSize);
    // crcFromName reads the number back out of the displayed name and compares it with the
    // computed CRC.
    QCOMPARE(FirmwareImage::crcFromName(name), std::optional<quint32>(crc));

    // A target that cannot be written names the file and the reason.
    prompts.chosenPath = m_dir.filePath("missing/dir/out.firmware");
    click(page, "btn_crypt");
    // The error prompt carries "Recent Files" as its title and the path plus the reason in its
    // text.
    QCOMPARE(prompts.messages.last().title, QString("Recent Files"));
    QVERIFY(prompts.messages.last().text.startsWith("Cannot write file " + prompts.chosenPath + ":\n"));
}

void TestFirmwareUpgradeWidget::malformedKeyIsAnError() {
    // A key that is present but no key: never the development key in its place.
    SettingManager::instance().setFirmwareKeyHex("0123456789abcdef");
    const QString path = fileAt("/fw/imu.firmware");
    PromptRecorder prompts;
    FirmwareUpgradeWidget page;
    int sent = 0;
    connect(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU, &page,
            [&sent](int id, const QVariant&, const QVariant&) { sent += id == WorkerMessage::Upgrade; });
    child<QLineEdit>(page, "lineEdit")->setText(path);
    click(page, "btn_update");
    QCOMPARE(sent, 0);
    QVERIFY(!SendDataHandleManager::instance()->upgradeRunning());
    QCOMPARE(prompts.messages.size(), 1);
    // Each refusal names the setting to fix, "upgrade/firmwareKey".
    QVERIFY2(prompts.messages.last().text.contains("upgrade/firmwareKey"),
             qPrintable(prompts.messages.last().text));

    child<QLineEdit>(page, "lineEdit_filePath_crc")->setText(path);
    click(page, "btn_crc");
    QCOMPARE(prompts.messages.size(), 2);
    QVERIFY(prompts.messages.last().text.contains("upgrade/firmwareKey"));
    // The CRC tool refuses too and leaves its output box empty.
    QVERIFY(child<QTextEdit>(page, "textEdit_filePath_crc_calculated")->toPlainText().isEmpty());

    const QString source = m_dir.filePath("plain.bin");
    QVERIFY(writeFile(source, UpgradeRig::plainImage(64)));
    child<QLineEdit>(page, "lineEdit_filePath_crypt")->setText(source);
    prompts.chosenPath = m_dir.filePath("out.firmware");
    click(page, "btn_crypt");
    QVERIFY(prompts.messages.last().text.contains("upgrade/firmwareKey"));
    // Encryption is refused before any write, so the chosen output file is never created.
    QVERIFY(!QFile::exists(prompts.chosenPath));
}

void TestFirmwareUpgradeWidget::failureKeepsItsCauseInView() {
    PromptRecorder prompts;
    FirmwareUpgradeWidget page;
    child<QLineEdit>(page, "lineEdit")->setText(fileAt("/fw/imu.firmware"));
    click(page, "btn_update");
    UpgradeProcessInformation report;
    // Sends progress reports as the worker would, through RecvDataHandleManager's page signal.
    // Only the status of the shared report changes.
    auto post = [&report](quint32 status, const QString& text) {
        report.status = status;
        Q_EMIT RecvDataHandleManager::instance()->SignalSendMessageToPage(PageMessage::UpgradeProgress,
                                                                          QVariant::fromValue(report), text);
    };
    post(UpgradeStatus::Running, "擦除失败，正在重新升级");
    post(UpgradeStatus::Failed, QString());
    // The Failed report carries empty text, yet the label keeps the earlier cause rather than
    // being blanked.
    QCOMPARE(child<QLabel>(page, "label_prompt")->text(), QString("擦除失败，正在重新升级"));
    QVERIFY(prompts.shown("升级失败"));
    QVERIFY(!SendDataHandleManager::instance()->upgradeRunning());
}

void TestFirmwareUpgradeWidget::canControlsAreShown() {
    FirmwareUpgradeWidget page;
    page.show();
    // isVisible() is true only once every ancestor is shown, so the window must be exposed before
    // checking.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    for (const char* name : {"groupBox_4_customLayout", "comboBox_pcan_name", "comboBox_usb_to_can_baud",
                             "btn_set_usb_o_can_baud", "label_3"})
        QVERIFY2(page.findChild<QWidget*>(name)->isVisible(), name);
}

// Runs a 2048-byte image, enciphered with the current key, through the real serial panel and
// worker. The wait for success is long, because the whole flash sequence runs at simulator speed.
void TestFirmwareUpgradeWidget::runAgainstTheSimulator() {
    SimulatorLink link;
    QVERIFY(link.isStarted());
    QVERIFY(link.connect());
    PromptRecorder prompts;
    PageMessageLog log;
    FirmwareUpgradeWidget page;
    const QByteArray plain = UpgradeRig::plainImage(2048);
    const QString path = m_dir.filePath("run.firmware");
    QVERIFY(writeFile(path, FirmwareCipher::encipher(plain, FirmwareKey::current())));
    child<QLineEdit>(page, "lineEdit")->setText(path);
    click(page, "btn_update");
    QVERIFY(SendDataHandleManager::instance()->upgradeRunning());
    // The success prompt is the signal that the run has ended, so the final state is checked only
    // after it appears.
    QTRY_VERIFY_WITH_TIMEOUT(prompts.shown("全部升级成功"), 60000);
    QCOMPARE(child<QProgressBar>(page, "upgradeProgressBar")->value(), 100);
    QCOMPARE(child<QLabel>(page, "finished_number")->text(), QString("已升级数量：1"));
    QCOMPARE(child<QLabel>(page, "not_finished_number")->text(), QString("未升级数量：0"));
    QCOMPARE(child<QLabel>(page, "label_upgrade")->text(), QString("升级结束："));
    QCOMPARE(child<QPushButton>(page, "btn_update")->text(), QString("升级"));
    QVERIFY(!SendDataHandleManager::instance()->upgradeRunning());
    // Exactly one UpgradeFinished page message is sent for one module.
    QCOMPARE(log.count(PageMessage::UpgradeFinished), 1);
    // The file holds ciphertext, yet the bootloader's flash must start with the 2048 plaintext
    // bytes.
    QCOMPARE(link.simulator().bootloader().flash().left(plain.size()), plain);
}

void TestFirmwareUpgradeWidget::controlsStayInsideTheirFramesWhenStretched_data() {
    QTest::addColumn<QSize>("size");
    // The designed size, a larger window and a smaller one.
    QTest::newRow("as designed") << QSize(960, 540);
    QTest::newRow("a wide window") << QSize(1700, 900);
    QTest::newRow("a small window") << QSize(800, 450);
}

void TestFirmwareUpgradeWidget::controlsStayInsideTheirFramesWhenStretched() {
    QFETCH(QSize, size);
    FirmwareUpgradeWidget page;
    page.resize(size);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    for (QGroupBox* frame : page.findChildren<QGroupBox*>()) {
        // Only direct children are checked, because their geometry is in the frame's own
        // coordinates. Hidden controls are skipped, since their geometry is not laid out.
        for (QWidget* control : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (control->isHidden())
                continue;
            QVERIFY2(frame->rect().contains(control->geometry()),
                     qPrintable(QString("%1 leaves %2").arg(control->objectName(), frame->objectName())));
        }
    }
}

QTEST_MAIN(TestFirmwareUpgradeWidget)
#include "tst_firmwareupgradewidget.moc"
