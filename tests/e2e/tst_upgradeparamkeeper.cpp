// The module's parameter table kept across a firmware page run, against the module simulator on
// a pseudo-terminal through the serial panel, worker and hubs: saved before the run, offered after
// it, compared on the parameter table page and restored there with the ticked rows; a module whose
// table cannot be read is flashed only when the user agrees.

#include "core/firmwarecipher.h"
#include "core/firmwarekey.h"
#include "core/protocolids.h"
#include "link/parameterservice.h"
#include "link/recvdatahandlemanager.h"
#include "link/senddatahandlemanager.h"
#include "modulesimulator.h"
#include "pages/firmware/firmwareupgradewidget.h"
#include "pages/paramtable/allparameterwidget.h"
#include "support/frontpage.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/simulatorlink.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

namespace {

constexpr int kRunTimeoutMs = 60000;

void click(QWidget& page, const char* name) {
    QTest::mouseClick(page.findChild<QPushButton*>(name), Qt::LeftButton);
}

} // namespace

class TestUpgradeParamKeeper : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void tableSavedOfferedAndRestored();
    void unreadableModuleFlashedOnlyWhenAgreed();

private:
    TestEnvironment m_environment;
    QTemporaryDir m_dir;
    QString m_firmware;
};

void TestUpgradeParamKeeper::initTestCase() {
    m_firmware = m_dir.filePath("imu.firmware");
    QFile file(m_firmware);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(FirmwareCipher::encipher(UpgradeRig::plainImage(1024), FirmwareKey::current()));
}

void TestUpgradeParamKeeper::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    TestEnvironment::shortenPacing();
}

void TestUpgradeParamKeeper::tableSavedOfferedAndRestored() {
    SimOptions options;
    options.resetTableOnUpgrade = true;
    SimulatorLink link(options);
    QVERIFY(link.connect());
    // The user's settings, which the new firmware's defaults will replace.
    QCOMPARE(ParameterService().setValues({{3, 230400.0f}, {13, 90.5f}}), 2);

    PromptRecorder prompts;
    prompts.questionAnswer = QMessageBox::Yes;
    QStringList offered;
    QObject receiver;
    connect(RecvDataHandleManager::instance(), &RecvDataHandleManager::SignalSendMessageToPage, &receiver,
            [&offered](int id, const QVariant& var1, const QVariant&) {
                if (id == PageMessage::CompareParamBackup)
                    offered << var1.toString();
            });
    FirmwareUpgradeWidget page;
    page.findChild<QLineEdit*>("lineEdit")->setText(m_firmware);
    click(page, "btn_update");
    QVERIFY(SendDataHandleManager::instance()->upgradeRunning());
    // Saved beside the configuration before the run started.
    const QDir saved(QDir(m_environment.basePath()).filePath("backups/0123456789abcdef01234567"));
    QCOMPARE(saved.entryList(QDir::Files).size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!offered.isEmpty(), kRunTimeoutMs);
    QCOMPARE(offered, QStringList{saved.filePath(saved.entryList(QDir::Files).first())});
    QVERIFY(prompts.shown("全部升级成功"));
    QCOMPARE(link.simulator().parameters().value(3), 115200.0f);

    // The parameter table page compares the restarted module with the backup and restores it.
    FrontPage<AllParameterWidget> table;
    table.compareWithBackup(offered.first());
    QCOMPARE(table.findChild<QLabel*>("label_diff_count")->text(), QString("2 项不同"));
    click(table, "btn_write_ticked");
    QCOMPARE(table.findChild<QLabel*>("label_inner_param_transfer_status_2")->text(),
             QString("勾选的2项已写入，读回一致"));
    QCOMPARE(link.simulator().parameters().value(3), 230400.0f);
    QCOMPARE(link.simulator().parameters().value(13), 90.5f);
    QCOMPARE(table.findChild<QLabel*>("label_diff_count")->text(), QString("与文件一致"));
}

void TestUpgradeParamKeeper::unreadableModuleFlashedOnlyWhenAgreed() {
    SimOptions options;
    options.badTableCrc = true;
    SimulatorLink link(options);
    QVERIFY(link.connect());
    PromptRecorder prompts; // answers No
    QSignalSpy sent(SendDataHandleManager::instance(), &SendDataHandleManager::SignalSendMessageToIMU);
    FirmwareUpgradeWidget page;
    page.findChild<QLineEdit*>("lineEdit")->setText(m_firmware);
    click(page, "btn_update");
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].title, QString("警告"));
    QVERIFY(prompts.messages[0].text.contains("是否仍然升级"));
    for (const QList<QVariant>& message : sent)
        QVERIFY(message.value(0).toInt() != WorkerMessage::Upgrade);
    QVERIFY(!SendDataHandleManager::instance()->upgradeRunning());
    QCOMPARE(page.findChild<QPushButton*>("btn_update")->text(), QString("升级"));
}

QTEST_MAIN(TestUpgradeParamKeeper)
#include "tst_upgradeparamkeeper.moc"
