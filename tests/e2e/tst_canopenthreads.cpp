// ctest: can-bus
// A CAN channel opened by one short-lived thread (the adapter list's probe) and then by another
// (a link's worker), with the virtual bus hosted by a module-sim process: no object of the
// plugin is made with a parent in another thread, and both opens reach the bus.

#include "link/pcanbasic.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"

#include <QMutex>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {

QMutex g_messagesMutex;
QStringList g_messages;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    QMutexLocker lock(&g_messagesMutex);
    g_messages << text;
}

// Runs work in a thread of its own, as the probe and the link worker do, and waits for it.
template <class Work> void inThread(Work work) {
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    QVERIFY(thread->wait(20000));
}

} // namespace

class TestCanOpenThreads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void probeThenLinkOpenStayInTheirThreads();

private:
    TestEnvironment m_env;
};

void TestCanOpenThreads::probeThenLinkOpenStayInTheirThreads() {
    pcan::setPlugin("virtualcan");
    SimulatorProcess module({"--can", "--no-stream"});
    QVERIFY(module.start());
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);

    QList<TPCANHandle> probed;
    inThread([&probed] { probed = pcan::probeChannels(); });
    TPCANStatus opened = pcan::kIllHardware;
    TPCANStatus released = pcan::kIllHardware;
    inThread([&] {
        opened = pcan::initialize(0x51, pcan::kBaud1M);
        released = pcan::uninitialize(0x51);
    });
    qInstallMessageHandler(previous);

    QVERIFY(probed.contains(0x51));
    QCOMPARE(opened, pcan::kOk);
    QCOMPARE(released, pcan::kOk);
    QMutexLocker lock(&g_messagesMutex);
    QVERIFY2(g_messages.filter("Cannot create children").isEmpty(), qPrintable(g_messages.join('\n')));
}

QTEST_GUILESS_MAIN(TestCanOpenThreads)
#include "tst_canopenthreads.moc"
