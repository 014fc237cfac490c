// ctest: can-bus
// The USB-CAN panel lists the adapters in the GUI thread, then a link opens its channel in its
// worker's thread, with the virtual bus hosted by a module-sim process: no object of the CAN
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

} // namespace

class TestCanOpenThreads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listThenOpenInAWorker();

private:
    TestEnvironment m_env;
};

void TestCanOpenThreads::listThenOpenInAWorker() {
    pcan::setPlugin("virtualcan");
    SimulatorProcess module({"--can", "--no-stream"});
    QVERIFY(module.start());
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);

    const QList<TPCANHandle> listed = pcan::probeChannels();
    TPCANStatus opened = pcan::kIllHardware;
    TPCANStatus released = pcan::kIllHardware;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        opened = pcan::initialize(0x51, pcan::kBaud1M);
        released = pcan::uninitialize(0x51);
    }));
    worker->start();
    const bool ended = worker->wait(20000);
    qInstallMessageHandler(previous);

    QVERIFY(ended);
    QVERIFY(listed.contains(0x51));
    QCOMPARE(opened, pcan::kOk);
    QCOMPARE(released, pcan::kOk);
    QMutexLocker lock(&g_messagesMutex);
    QVERIFY2(g_messages.filter("Cannot create children").isEmpty(), qPrintable(g_messages.join('\n')));
}

QTEST_GUILESS_MAIN(TestCanOpenThreads)
#include "tst_canopenthreads.moc"
