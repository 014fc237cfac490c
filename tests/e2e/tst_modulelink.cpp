// ModuleLink over real pseudo-terminals: each link keeps its own figures, the hub serves the link
// opened last and the next one when it closes, and a pulled device is told once.

#include "link/modulelink.h"
#include "link/serialportmanager.h"
#include "modulesimulator.h"
#include "support/testenvironment.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
constexpr int kTimeoutMs = 10000;

std::unique_ptr<ModuleSimulator> startModule(const QByteArray& serialNumber, double unplugAfterSeconds = 0) {
    SimOptions options;
    options.serialNumber = QByteArray::fromHex(serialNumber);
    options.unplugAfterSeconds = unplugAfterSeconds;
    auto sim = std::make_unique<ModuleSimulator>(options);
    return sim;
}

// Opens link on the simulator's pseudo-terminal; false when it did not report open.
bool openOn(ModuleLink& link, ModuleSimulator& sim) {
    LinkConfig config;
    config.port = sim.startSerial(nullptr);
    if (config.port.isEmpty())
        return false;
    link.setConfig(config);
    QSignalSpy reported(&link, &ModuleLink::stateReported);
    link.open();
    return reported.wait(kTimeoutMs) && reported.first().first().value<SerialState>() == SerialOpened;
}
} // namespace

class TestModuleLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void eachLinkKeepsItsOwnFigures();
    void aPulledDeviceIsToldOnce();

private:
    TestEnvironment m_env;
};

void TestModuleLink::initTestCase() {
    QVERIFY(m_env.isValid());
}

void TestModuleLink::eachLinkKeepsItsOwnFigures() {
    const QByteArray numbers[] = {"a1a1a1a1a1a1a1a1a1a1a1a1", "b2b2b2b2b2b2b2b2b2b2b2b2"};
    std::unique_ptr<ModuleSimulator> sims[2];
    ModuleLink links[2];
    for (int i = 0; i < 2; ++i) {
        sims[i] = startModule(numbers[i]);
        QVERIFY(openOn(links[i], *sims[i]));
    }
    for (int i = 0; i < 2; ++i) {
        const std::shared_ptr<LinkContext>& figures = links[i].context();
        QTRY_COMPARE_WITH_TIMEOUT(figures->serialNumber(), QString(numbers[i]), kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(figures->integrity.figures().records > 10, kTimeoutMs);
        QVERIFY(figures->dataSeen);
        QVERIFY(figures->sentBytes > 0); // its own version queries
        QCOMPARE(links[i].state(), ModuleLink::State::Open);
    }
    SerialPortManager* hub = SerialPortManager::instance();
    QVERIFY(hub->servedLink() == links[1].context());
    QVERIFY(hub->serialOpenRequested());

    // The link opened last closes: the other one serves the pages and the window's figures.
    QVERIFY(links[1].closeAndWait(kTimeoutMs));
    QTRY_COMPARE_WITH_TIMEOUT(links[1].state(), ModuleLink::State::Closed, kTimeoutMs);
    QVERIFY(hub->servedLink() == links[0].context());
    const quint64 closedBytes = links[1].context()->recvBytes;
    QTRY_VERIFY_WITH_TIMEOUT(links[0].context()->recvBytes > closedBytes + 1000, kTimeoutMs);
    QCOMPARE(links[1].context()->recvBytes.load(), closedBytes);
    QVERIFY(links[0].closeAndWait(kTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(!hub->serialOpenRequested(), kTimeoutMs);
}

void TestModuleLink::aPulledDeviceIsToldOnce() {
    const auto sim = startModule("0123456789abcdef01234567", 1.0);
    ModuleLink link;
    QSignalSpy lost(&link, &ModuleLink::deviceLost);
    QVERIFY(openOn(link, *sim));
    QVERIFY(!link.deviceGone());
    QVERIFY(lost.wait(kTimeoutMs));
    QVERIFY(link.deviceGone());
    QCOMPARE(link.state(), ModuleLink::State::Lost);
    QTest::qWait(1500); // the watch ran every second: it has stopped
    QCOMPARE(lost.size(), 1);
}

QTEST_MAIN(TestModuleLink)
#include "tst_modulelink.moc"
