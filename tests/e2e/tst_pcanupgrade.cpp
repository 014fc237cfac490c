// ctest: can-bus
// The PCAN upgrade end to end on the virtual CAN bus: the USB-CAN panel's link, the firmware
// page, the worker's engine and the simulated module's bootloader carried in CAN frames; the
// link listening again after every ending, and the panel asking before it cuts a run.

#include "app/pcanwidget.h"
#include "core/firmwarecipher.h"
#include "core/firmwareimage.h"
#include "core/firmwarekey.h"
#include "core/protocolids.h"
#include "link/canadapter.h"
#include "link/modulelink.h"
#include "link/senddatahandlemanager.h"
#include "link/serialportmanager.h"
#include "modulesimulator.h"
#include "pages/firmware/firmwareupgradewidget.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

namespace {

constexpr int kTimeoutMs = 10000;
constexpr int kRunTimeoutMs = 120000;
constexpr int kImageSize = 1024;

} // namespace

class TestPcanUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void upgradesTheModule_data();
    void upgradesTheModule();
    void wrongCrcInTheNameFails();
    void linkListensAgainAfterTheRun_data();
    void linkListensAgainAfterTheRun();
    void disconnectDuringARunAsks();

private:
    // The simulated module on the bus, the panel's link to it, and the page.
    void connectModule(quint32 canTxId, SimOptions::Stream stream = SimOptions::Stream::Off);
    // Stores the image under a name carrying this CRC; its path.
    QString storeImage(const QByteArray& plain, quint32 crcInName);
    // Stores the image under a name carrying this CRC and starts the page's PCAN run.
    void startRun(const QByteArray& plain, quint32 crcInName);
    template <class W> W* child(const char* name) { return m_page->findChild<W*>(name); }

    TestEnvironment m_environment;
    QTemporaryDir m_dir;
    std::unique_ptr<PromptRecorder> m_prompts;
    std::unique_ptr<PageMessageLog> m_log;
    std::unique_ptr<ModuleSimulator> m_sim;
    std::unique_ptr<pCanWidget> m_panel;
    std::unique_ptr<FirmwareUpgradeWidget> m_page;
};

void TestPcanUpgrade::initTestCase() {
    TestEnvironment::shortenPacing();
    QVERIFY(m_environment.isValid());
    QVERIFY(m_dir.isValid());
}

void TestPcanUpgrade::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    pcan::setPlugin("virtualcan");
    m_prompts = std::make_unique<PromptRecorder>();
    m_log = std::make_unique<PageMessageLog>();
}

void TestPcanUpgrade::cleanup() {
    // A run still going (a test that failed) ends at its next look at its control.
    SendDataHandleManager::instance()->cancelUpgrade();
    m_page.reset();
    m_panel.reset();
    m_sim.reset();
    m_log.reset();
    m_prompts.reset();
}

void TestPcanUpgrade::connectModule(quint32 canTxId, SimOptions::Stream stream) {
    SimOptions options;
    options.can = true;
    options.stream = stream;
    m_sim = std::make_unique<ModuleSimulator>(options);
    QString error;
    QVERIFY2(m_sim->startCan(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->isCanConnected(), kTimeoutMs);

    m_panel = std::make_unique<pCanWidget>();
    QCOMPARE(m_panel->adapterBox()->currentText(), QString("PCAN-USB#81"));
    QTest::qWait(130); // past the button's debounce
    m_panel->connectButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_panel->connectButton()->property("isConnected").toBool(), kTimeoutMs);
    // The panel offers the AHRS identifier 100 only; the page takes whatever the hub holds.
    LinkConfig config = m_panel->link().config();
    config.id = canTxId;
    m_panel->link().setConfig(config);
    m_page = std::make_unique<FirmwareUpgradeWidget>();
}

QString TestPcanUpgrade::storeImage(const QByteArray& plain, quint32 crcInName) {
    const QString path = m_dir.filePath(QStringLiteral("imu#CRC%1.firmware").arg(crcInName));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(FirmwareCipher::encipher(plain, FirmwareKey::current()));
    return path;
}

void TestPcanUpgrade::startRun(const QByteArray& plain, quint32 crcInName) {
    const QString path = storeImage(plain, crcInName);
    child<QRadioButton>("btn_pcan_updata")->setChecked(true);
    child<QLineEdit>("lineEdit")->setText(path);
    child<QPushButton>("btn_update")->click();
    QVERIFY(SendDataHandleManager::instance()->upgradeRunning());
}

void TestPcanUpgrade::upgradesTheModule_data() {
    QTest::addColumn<quint32>("canTxId");
    QTest::newRow("identifier 100") << 100u;
    QTest::newRow("identifier switch from 0x18EA9926") << 0x18EA9926u;
}

void TestPcanUpgrade::upgradesTheModule() {
    QFETCH(quint32, canTxId);
    connectModule(canTxId);
    QSignalSpy bootloader(m_sim.get(), &ModuleSimulator::bootloaderActive);
    const QByteArray plain = UpgradeRig::plainImage(kImageSize);
    startRun(plain, FirmwareImage::imageCrc(plain, SimOptions().flashSize));

    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("全部升级成功"), kRunTimeoutMs);
    const QByteArray& flash = m_sim->bootloader().flash();
    QCOMPARE(flash.left(kImageSize), plain);
    QCOMPARE(flash.mid(kImageSize), QByteArray(flash.size() - kImageSize, char(0xFF)));

    const QList<UpgradeReport> reports = UpgradeRig::reportsIn(*m_log);
    QCOMPARE(reports.last().progress, 100u);
    QCOMPARE(reports.last().text, QString("升级成功"));
    // One progress report per 64-byte block, rising to 99.
    QList<quint32> progress;
    for (const UpgradeReport& report : reports) {
        QCOMPARE(report.status, quint32(UpgradeStatus::Running));
        if (report.text == "升级中...")
            progress.append(report.progress);
    }
    QCOMPARE(progress.size(), kImageSize / 64);
    QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
    QCOMPARE(progress.last(), 99u);

    QCOMPARE(child<QProgressBar>("upgradeProgressBar")->value(), 100);
    QCOMPARE(child<QLabel>("finished_number")->text(), QString("已升级数量：1"));
    QCOMPARE(child<QLabel>("not_finished_number")->text(), QString("未升级数量：0"));
    QVERIFY(!SendDataHandleManager::instance()->upgradeRunning());
    // Entered from the CAN side, rebooted back into the application.
    QTRY_COMPARE_WITH_TIMEOUT(bootloader.count(), 2, kTimeoutMs);
    QCOMPARE(bootloader.at(0).at(0).toBool(), true);
    QCOMPARE(bootloader.at(1).at(0).toBool(), false);
}

void TestPcanUpgrade::wrongCrcInTheNameFails() {
    connectModule(100);
    const QByteArray plain = UpgradeRig::plainImage(kImageSize);
    startRun(plain, FirmwareImage::imageCrc(plain, SimOptions().flashSize) + 1);

    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("升级失败"), kRunTimeoutMs);
    const QList<UpgradeReport> reports = UpgradeRig::reportsIn(*m_log);
    QCOMPARE(reports.last().status, quint32(UpgradeStatus::Failed));
    QCOMPARE(reports.last().text, QString("校验失败，请重新升级"));
    for (const UpgradeReport& report : reports)
        QVERIFY(report.progress < 100);
    // A CRC that differs ends the run: the image was written once, as on every other link.
    QCOMPARE(m_sim->bootloader().erases(), 1);
    QCOMPARE(m_sim->bootloader().flash().left(kImageSize), plain);
    QCOMPARE(child<QPushButton>("btn_update")->text(), QString("升级"));
    QVERIFY(!SendDataHandleManager::instance()->upgradeRunning());
}

void TestPcanUpgrade::linkListensAgainAfterTheRun_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("status");
    QTest::newRow("upgraded") << "upgraded" << int(UpgradeStatus::Running);
    QTest::newRow("failed") << "failed" << int(UpgradeStatus::Failed);
    QTest::newRow("cancelled") << "cancelled" << int(UpgradeStatus::Cancelled);
}

void TestPcanUpgrade::linkListensAgainAfterTheRun() {
    QFETCH(QString, ending);
    QFETCH(int, status);
    connectModule(100, SimOptions::Stream::Ahrs);
    QByteArray plain = UpgradeRig::plainImage(kImageSize);
    const quint32 crc = FirmwareImage::imageCrc(plain, SimOptions().flashSize);
    if (ending == "failed")
        plain.clear(); // the engine refuses it after the reader was stopped
    // Cancelled before anything was sent: the module stays in its application.
    const auto run = std::make_shared<FlashControl>();
    if (ending == "cancelled")
        run->cancel();
    SendDataHandleManager::instance()->followUpgrade(run);
    UpLoadData request;
    request.upgradeMode = UpgradeMode::Pcan;
    request.filePath = storeImage(plain, crc);
    request.pcanChannel = m_panel->link().config().channel;
    request.canTxId = 100;
    request.canRxId = 100;
    request.expectedCrc = crc;
    Q_EMIT SendDataHandleManager::instance()->SignalSendMessageToIMU(
        WorkerMessage::Upgrade, QVariant::fromValue(request), QVariant::fromValue(run));
    QTRY_VERIFY_WITH_TIMEOUT(!UpgradeRig::reportsIn(*m_log).isEmpty() &&
                                 (UpgradeRig::reportsIn(*m_log).last().progress == 100 ||
                                  UpgradeRig::reportsIn(*m_log).last().status != UpgradeStatus::Running),
                             kRunTimeoutMs);
    QCOMPARE(int(UpgradeRig::reportsIn(*m_log).last().status), status);

    m_log->clear();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->count(PageMessage::AhrsRecord) > 0, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->count(PageMessage::Version) > 0, kTimeoutMs);
}

void TestPcanUpgrade::disconnectDuringARunAsks() {
    connectModule(100);
    const QByteArray plain = UpgradeRig::plainImage(4 * kImageSize);
    startRun(plain, FirmwareImage::imageCrc(plain, SimOptions().flashSize));
    QTRY_VERIFY_WITH_TIMEOUT(m_log->count(PageMessage::UpgradeProgress) > 0, kRunTimeoutMs);
    m_prompts->questionAnswer = QMessageBox::No;
    QTest::qWait(130); // past the button's debounce
    m_panel->connectButton()->click();
    QVERIFY(m_prompts->shown("固件正在升级当中,是否断开连接"));
    // Answered No: the link stays and the run goes on to its end.
    QVERIFY(m_panel->connectButton()->property("isConnected").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->shown("全部升级成功"), kRunTimeoutMs);
    QCOMPARE(m_sim->bootloader().flash().left(plain.size()), plain);
}

QTEST_MAIN(TestPcanUpgrade)
#include "tst_pcanupgrade.moc"
