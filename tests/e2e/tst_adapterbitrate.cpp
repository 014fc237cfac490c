// The USB-CAN adapter's CAN bit rate (mode 3) from the firmware page through the program's
// worker, engine and hubs, against module-sim as the adapter.

#include "core/protocolids.h"
#include "pages/firmware/firmwareupgradewidget.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/testenvironment.h"
#include "support/upgraderig.h"

#include <QComboBox>
#include <QtTest>

class TestAdapterBitRate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void setsTheRate_data();
    void setsTheRate();

private:
    TestEnvironment m_environment;
};

// Process state, the served link and pacing are reset before every row, so rows share no adapter
// or link state.
void TestAdapterBitRate::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    TestEnvironment::shortenPacing();
}

// current is the rate the simulated adapter starts at, and comboIndex is the row picked on the
// page. wanted is the rate the adapter must hold afterwards, and texts are the report texts in
// their order.
void TestAdapterBitRate::setsTheRate_data() {
    QTest::addColumn<quint32>("current");
    QTest::addColumn<int>("comboIndex");
    QTest::addColumn<quint32>("wanted");
    QTest::addColumn<QStringList>("texts");
    const QStringList enter = {"开始设置CAN波特率", "查询当前波特率"};
    const QStringList leave = {"退出CAN设置模式", "退出CAN设置模式成功"};
    QTest::newRow("different: set") << 500000u << 2 << 250000u << enter + leave;
    QTest::newRow("the same: only enters and leaves")
        << 1000000u << 0 << 1000000u << enter + QStringList{"当前波特率不用重新设置"} + leave;
}

void TestAdapterBitRate::setsTheRate() {
    QFETCH(quint32, current);
    QFETCH(int, comboIndex);
    QFETCH(quint32, wanted);
    QFETCH(QStringList, texts);
    SimOptions options;
    options.adapter = true;
    options.adapterBitRate = current;
    UpgradeRig rig(options);
    QVERIFY(rig.open());
    PromptRecorder prompts;
    FirmwareUpgradeWidget page;
    page.findChild<QComboBox*>("comboBox_usb_to_can_baud")->setCurrentIndex(comboIndex);
    // The spy is attached before the click so that every byte the simulator receives is captured.
    QSignalSpy received(&rig.simulator(), &ModuleSimulator::serialBytesReceived);
    page.on_btn_set_usb_o_can_baud_clicked();
    // The final expected report text marks the end of the exchange, and the wait is bounded at 30
    // s.
    QVERIFY(PageMessageLog::waitFor([&rig] { return rig.anyText("退出CAN设置模式成功"); }, 30000));

    QStringList seen;
    for (const UpgradeReport& report : rig.reports()) {
        seen << report.text;
        QCOMPARE(report.status, quint32(UpgradeStatus::Running));
        QCOMPARE(report.progress, 0u);
    }
    QCOMPARE(seen, texts);
    QCOMPARE(rig.simulator().adapter()->canBitRate(), wanted);
    QByteArray dialogue;
    for (const QList<QVariant>& bytes : received)
        dialogue += bytes.at(0).toByteArray();
    // The set command appears only when the rates differ. 500000 to 250000 sends
    // "AT+CAN_BAUD=250000\r\n", and 1000000 to 1000000 sends no set command at all.
    QCOMPARE(dialogue.contains("AT+CAN_BAUD=" + QByteArray::number(wanted) + "\r\n"), current != wanted);
    QVERIFY(prompts.messages.isEmpty());
}

QTEST_MAIN(TestAdapterBitRate)
#include "tst_adapterbitrate.moc"
