// ctest: can-bus
// A CAN channel belongs to the thread that opened it: two opens at once give it to one of
// them, a release from another thread is refused, and the adapter lists (the USB-CAN panel's
// and the firmware page's) show a link's channel and leave the link working.

#include "app/pcanwidget.h"
#include "core/protocolids.h"
#include "link/canadapter.h"
#include "link/linkworkerthread.h"
#include "link/serialportmanager.h"
#include "modulesimulator.h"
#include "pages/firmware/firmwareupgradewidget.h"
#include "support/pagemessagelog.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <memory>

namespace {
constexpr int kTimeoutMs = 10000;
constexpr TPCANHandle kFirstChannel = 0x51;
} // namespace

class TestCanChannelOwner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void twoOpensAtOnceGiveTheChannelToOne();
    void listingLeavesALinksChannelAlone_data();
    void listingLeavesALinksChannelAlone();

private:
    TestEnvironment m_env;
    std::unique_ptr<ModuleSimulator> m_sim;
};

void TestCanChannelOwner::initTestCase() {
    QVERIFY(m_env.isValid());
    pcan::setPlugin("virtualcan");
}

void TestCanChannelOwner::init() {
    SimOptions options;
    options.can = true;
    m_sim = std::make_unique<ModuleSimulator>(options);
    QString error;
    QVERIFY2(m_sim->startCan(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->isCanConnected(), kTimeoutMs);
}

void TestCanChannelOwner::cleanup() {
    m_sim.reset();
}

void TestCanChannelOwner::cleanupTestCase() {
    TestEnvironment::resetProcessState();
    resetServedLink();
}

void TestCanChannelOwner::twoOpensAtOnceGiveTheChannelToOne() {
    for (int round = 0; round < 5; ++round) {
        TPCANStatus statuses[2] = {};
        QThread* threads[2];
        std::atomic<int> tried{0};
        for (int i = 0; i < 2; ++i) {
            TPCANStatus* status = &statuses[i];
            threads[i] = QThread::create([status, &tried] {
                *status = pcan::initialize(kFirstChannel, pcan::kBaud1M);
                // Hold it, as a link would, until the other thread has tried too; then let go.
                ++tried;
                QDeadlineTimer deadline(kTimeoutMs);
                while (tried < 2 && !deadline.hasExpired())
                    QThread::msleep(1);
                if (*status == pcan::kOk)
                    pcan::uninitialize(kFirstChannel);
            });
        }
        threads[0]->start();
        threads[1]->start();
        // The virtual bus is hosted in this thread: keep its events running meanwhile.
        for (QThread* thread : threads) {
            QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), kTimeoutMs);
            delete thread;
        }
        std::sort(std::begin(statuses), std::end(statuses));
        QCOMPARE(statuses[0], pcan::kOk);
        QCOMPARE(statuses[1], pcan::kInitialize);
        QVERIFY(!pcan::isOpen(kFirstChannel));
    }
}

void TestCanChannelOwner::listingLeavesALinksChannelAlone_data() {
    QTest::addColumn<bool>("firmwarePage");
    QTest::newRow("USB-CAN panel") << false;
    QTest::newRow("firmware page") << true;
}

void TestCanChannelOwner::listingLeavesALinksChannelAlone() {
    QFETCH(bool, firmwarePage);
    PromptRecorder prompts;
    PageMessageLog log;
    LinkWorkerThread link;
    LinkConfig config;
    config.can = true;
    config.channel = kFirstChannel;
    config.bitrateCode = pcan::kBaud1M;
    link.worker()->context()->setConfig(config);
    int state = -1;
    connect(link.worker(), &LinkWorker::SignalPCanIsOpen, this, [&state](SerialState s) { state = s; });
    link.start(&LinkWorker::slot_connection_to_pcan);
    QTRY_COMPARE_WITH_TIMEOUT(state, int(CanOpened), kTimeoutMs);

    // A mouse press on the adapter list probes in a thread of its own and lists the channel.
    std::unique_ptr<QWidget> owner;
    QComboBox* list = nullptr;
    if (firmwarePage) {
        owner = std::make_unique<FirmwareUpgradeWidget>();
        list = owner->findChild<QComboBox*>("comboBox_pcan_name");
    } else {
        auto* panel = new pCanWidget;
        owner.reset(panel);
        list = panel->adapterBox();
        QCOMPARE(list->currentText(), QString("PCAN-USB#81")); // the first probe, at construction
        list->clear();
    }
    QVERIFY(list);
    QTest::mousePress(list, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(list->findText("PCAN-USB#81") >= 0, kTimeoutMs);
    QVERIFY(pcan::isOpen(kFirstChannel));

    // Nobody but the link's own thread releases its channel.
    QCOMPARE(pcan::uninitialize(kFirstChannel), pcan::kIllHandle);
    QVERIFY(pcan::isOpen(kFirstChannel));

    // The link still sends (the module answers a version request) and receives.
    log.clear();
    m_sim->disconnect(this);
    int versions = 0;
    connect(m_sim.get(), &ModuleSimulator::commandReceived, this,
            [&versions](quint16 id) { versions += id == Command::Version; });
    QMetaObject::invokeMethod(link.worker(), [&link] {
        link.worker()->slot_send_cmd_long(QVariantList{int(Command::Version), 0, 0, 0, 0, 0, 0});
    });
    QTRY_VERIFY_WITH_TIMEOUT(versions > 0, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(log.count(PageMessage::Version) > 0, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(log.count(PageMessage::AhrsRecord) > 5, kTimeoutMs);
    owner.reset();
}

QTEST_MAIN(TestCanChannelOwner)
#include "tst_canchannelowner.moc"
