// The batch upgrade (mode 0) from the firmware page through the program's worker, engine and
// hubs, against module-sim as a USB-CAN adapter with a bus of modules: a whole bus upgraded
// and a bus with a module left out shown as a failure, both with a bar that only rises, and the
// confirmation answered No after a search that met a bad reply sum and a duplicate.

#include "core/firmwareimage.h"
#include "core/protocolids.h"
#include "link/senddatahandlemanager.h"
#include "pages/firmware/firmwareupgradewidget.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

constexpr int kImageSize = 208; // four blocks, the last one short; whole cipher blocks
constexpr int kRunTimeoutMs = 150000;

template <typename T> T* child(QWidget& page, const char* name) {
    return page.findChild<T*>(QString::fromLatin1(name));
}

bool flashHolds(const SimBootloader& module, const QByteArray& plain) {
    const QByteArray& flash = module.flash();
    return flash.left(plain.size()) == plain &&
           flash.mid(plain.size()) == QByteArray(flash.size() - plain.size(), char(0xFF));
}

SimOptions busOf(const QList<quint32>& ids) {
    SimOptions options;
    options.adapter = true;
    options.busIds = ids;
    return options;
}

// The name the page's CRC tool gives the image: its CRC over the flash.
QString crcName(const QByteArray& plain) {
    return QStringLiteral("imu#CRC%1.firmware")
        .arg(FirmwareImage::imageCrc(plain, FirmwareImage::kCrcToolFlashSize));
}

void startBatch(FirmwareUpgradeWidget& page, const QString& path) {
    child<QRadioButton>(page, "btn_ahrs_batch_updata")->setChecked(true);
    child<QLineEdit>(page, "lineEdit")->setText(path);
    QTest::mouseClick(child<QPushButton>(page, "btn_update"), Qt::LeftButton);
}

} // namespace

class TestBatchUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void busUpgraded_data();
    void busUpgraded();
    void answeredNoAfterBadRepliesCancels();

private:
    TestEnvironment m_environment;
};

void TestBatchUpgrade::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    TestEnvironment::shortenPacing();
}

void TestBatchUpgrade::busUpgraded_data() {
    QTest::addColumn<QList<quint32>>("bus");
    QTest::addColumn<QList<quint32>>("eraseFailing");
    QTest::addColumn<QString>("endText");
    QTest::addColumn<QString>("endPrompt");
    QTest::newRow("whole bus") << QList<quint32>{11, 12, 13} << QList<quint32>{} << "升级成功"
                               << "全部升级成功";
    QTest::newRow("a module left out is a failure")
        << QList<quint32>{51, 52, 53} << QList<quint32>{52} << "部分设备升级失败，未升级的总线ID：52"
        << "升级失败";
}

void TestBatchUpgrade::busUpgraded() {
    QFETCH(QList<quint32>, bus);
    QFETCH(QList<quint32>, eraseFailing);
    QFETCH(QString, endText);
    QFETCH(QString, endPrompt);
    const bool whole = eraseFailing.isEmpty();
    SimOptions options = busOf(bus);
    options.busEraseFailing = QSet<quint32>(eraseFailing.begin(), eraseFailing.end());
    UpgradeRig rig(options);
    QVERIFY(rig.open());
    PromptRecorder prompts;
    prompts.questionAnswer = QMessageBox::Yes;
    FirmwareUpgradeWidget page;
    const QByteArray plain = UpgradeRig::plainImage(kImageSize);
    startBatch(page, rig.writeFirmware(plain, crcName(plain)));
    QVERIFY(rig.waitForEnd(kRunTimeoutMs));

    QVERIFY(prompts.shown("设备数量是否符合实际"));
    QTRY_VERIFY_WITH_TIMEOUT(prompts.shown(endPrompt), 5000);
    QVERIFY(!prompts.shown(whole ? "升级失败" : "全部升级成功"));
    const UpgradeReport last = rig.reports().last();
    QCOMPARE(last.text, endText);
    QCOMPARE(child<QPushButton>(page, "btn_update")->text(), QString("升级"));
    QVERIFY(!SendDataHandleManager::instance()->upgradeRunning());
    // The bar rises over the whole bus; it never drops back at the next module.
    quint32 highest = 0;
    for (const UpgradeReport& report : rig.reports()) {
        QVERIFY2(report.progress >= highest, qPrintable(report.text));
        highest = report.progress;
    }
    if (!whole) {
        QCOMPARE(last.status, quint32(UpgradeStatus::Failed));
        QVERIFY(!rig.anyText("升级成功"));
        QCOMPARE(child<QLabel>(page, "label_prompt")->text(), endText);
        return;
    }
    QCOMPARE(last.finished, 3u);
    QCOMPARE(last.remaining, 0u);
    QCOMPARE(child<QLabel>(page, "finished_number")->text(), QString("已升级数量：3"));
    for (const QString text : {"正在设置第[1]个USB转CAN发送ID", "正在设置第[3]个USB转CAN发送ID", "擦除成功"})
        QVERIFY2(rig.anyText(text), qPrintable(text));
    const SimAdapter& adapter = *rig.simulator().adapter();
    for (int i = 0; i < adapter.moduleCount(); ++i) {
        QVERIFY2(flashHolds(adapter.module(i), plain), qPrintable(QString::number(adapter.busId(i))));
        QCOMPARE(adapter.module(i).erases(), 1);
        // Rebooted through the broadcast ID.
        QVERIFY(!adapter.module(i).isActive());
    }
    QCOMPARE(adapter.sendId(), 255u);
}

void TestBatchUpgrade::answeredNoAfterBadRepliesCancels() {
    SimOptions options = busOf({21, 22, 23});
    options.busBadSumReply = true;
    options.busDuplicateReply = true;
    UpgradeRig rig(options);
    QVERIFY(rig.open());
    PromptRecorder prompts;
    prompts.questionAnswer = QMessageBox::No;
    FirmwareUpgradeWidget page;
    const QByteArray plain = UpgradeRig::plainImage(kImageSize);
    startBatch(page, rig.writeFirmware(plain, crcName(plain)));
    QVERIFY(rig.waitForEnd(kRunTimeoutMs));

    // Neither the reply with the wrong sum nor the duplicate counts as a module.
    QCOMPARE(rig.mostModulesFound(), 3u);
    const UpgradeReport last = rig.reports().last();
    QCOMPARE(last.status, quint32(UpgradeStatus::Cancelled));
    QCOMPARE(last.finished, 0u);
    QCOMPARE(last.remaining, 0u);
    QCOMPARE(child<QPushButton>(page, "btn_update")->text(), QString("升级"));
    // The run is over for the page too: pages may be switched and the window closed.
    QVERIFY(!SendDataHandleManager::instance()->upgradeRunning());
    QCOMPARE(child<QLabel>(page, "label_upgrade")->text(), QString("升级结束："));
    const SimAdapter& adapter = *rig.simulator().adapter();
    for (int i = 0; i < adapter.moduleCount(); ++i)
        QCOMPARE(adapter.module(i).erases(), 0);
}

QTEST_MAIN(TestBatchUpgrade)
#include "tst_batchupgrade.moc"
