// The port hub: binding the first worker only, the worker that serves the pages as links open
// and close, and the port list with virtual ports, read in the background by a scan.

#include "link/imulinkworker.h"
#include "link/serialportmanager.h"
#include "link/serialportscan.h"

#include <QTemporaryFile>
#include <QThread>
#include <QtTest>
#include <memory>

class TestSerialPortManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstWorkerStaysBound();
    void theLinkOpenedLastServes_data();
    void theLinkOpenedLastServes();
    void extraPortsListedWhileTheyExist();
    void aScanReportsOnceInItsOwnersThread();
};

void TestSerialPortManager::firstWorkerStaysBound() {
    SerialPortManager* hub = SerialPortManager::instance();
    QVERIFY(!hub->worker());
    hub->sendBytes("ignored"); // nothing bound: nothing happens

    auto first = std::make_unique<ImuLinkWorker>();
    ImuLinkWorker second;
    hub->bindWorker(first.get());
    hub->bindWorker(&second);
    QCOMPARE(hub->worker(), first.get());

    // Once the bound worker is gone, the next one can take its place.
    first.reset();
    QVERIFY(!hub->worker());
    hub->bindWorker(&second);
    QCOMPARE(hub->worker(), static_cast<LinkWorker*>(&second));
}

void TestSerialPortManager::theLinkOpenedLastServes_data() {
    // Steps on workers 0 (serial) and 1 (CAN): "+N" its link opened, "-N" closed.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("serving");
    QTest::newRow("CAN used first, then serial") << QStringList{"+1", "-1", "+0"} << 0;
    QTest::newRow("both open, the later serves") << QStringList{"+1", "+0"} << 0;
    QTest::newRow("the serving one closes, the open one takes over") << QStringList{"+1", "+0", "-0"} << 1;
    QTest::newRow("closed alone, it keeps serving") << QStringList{"+0", "-0"} << 0;
    QTest::newRow("back and forth") << QStringList{"+0", "-0", "+1", "-1", "+0"} << 0;
    QTest::newRow("the other closes, nothing changes") << QStringList{"+0", "+1", "-0"} << 1;
}

void TestSerialPortManager::theLinkOpenedLastServes() {
    QFETCH(QStringList, steps);
    QFETCH(int, serving);
    SerialPortManager* hub = SerialPortManager::instance();
    auto bystander = std::make_unique<ImuLinkWorker>();
    {
        ImuLinkWorker workers[2];
        for (const QString& step : steps) {
            LinkWorker* worker = &workers[step.mid(1).toInt()];
            if (step.startsWith('+'))
                hub->linkOpened(worker);
            else
                hub->linkClosed(worker);
        }
        QCOMPARE(hub->worker(), static_cast<LinkWorker*>(&workers[serving]));
        QVERIFY(hub->servesPageRequests(&workers[serving]));
        QVERIFY(!hub->servesPageRequests(&workers[1 - serving]));
        QVERIFY(!hub->servesPageRequests(bystander.get()));
        hub->linkClosed(&workers[0]);
        hub->linkClosed(&workers[1]);
    }
    // Once the serving worker is gone, the rest hear the pages until the next is bound.
    QVERIFY(!hub->worker());
    QVERIFY(hub->servesPageRequests(bystander.get()));
}

void TestSerialPortManager::extraPortsListedWhileTheyExist() {
    QTemporaryFile device;
    QVERIFY(device.open());
    SerialPortManager::instance()->setExtraPorts({device.fileName(), "/no/such/tty"});
    const QStringList ports = SerialPortManager::instance()->portDescriptions();
    QVERIFY(ports.contains(device.fileName() + " # "));
    QVERIFY(!ports.contains("/no/such/tty # "));
    QCOMPARE(SerialPortManager::baudList().size(), 9);
}

void TestSerialPortManager::aScanReportsOnceInItsOwnersThread() {
    QTemporaryFile device;
    QVERIFY(device.open());
    SerialPortManager::instance()->setExtraPorts({device.fileName()});
    SerialPortScan scan;
    QList<QStringList> reports;
    QList<QThread*> threads;
    connect(&scan, &SerialPortScan::finished, this, [&](const QList<SerialPortEntry>& ports) {
        reports << portNames(ports);
        threads << QThread::currentThread();
    });
    scan.start();
    QVERIFY(scan.isRunning());
    scan.start(); // dropped: the running scan's list is on the way
    // The extra ports are taken when the scan starts.
    SerialPortManager::instance()->setExtraPorts({});
    QTRY_COMPARE(reports.size(), 1);
    QVERIFY(!scan.isRunning());
    QVERIFY(reports.first().contains(device.fileName()));
    QCOMPARE(threads.first(), QThread::currentThread());

    scan.start();
    QTRY_COMPARE(reports.size(), 2);
    QVERIFY(!reports.last().contains(device.fileName()));
}

QTEST_MAIN(TestSerialPortManager)
#include "tst_serialportmanager.moc"
