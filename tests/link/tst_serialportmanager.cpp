// The port hub: binding the first worker only, and the port list with virtual ports.

#include "link/serialportmanager.h"
#include "link/workerthreadimu.h"

#include <QTemporaryFile>
#include <QtTest>
#include <memory>

class TestSerialPortManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstWorkerStaysBound();
    void extraPortsListedWhileTheyExist();
};

void TestSerialPortManager::firstWorkerStaysBound() {
    SerialPortManager* hub = SerialPortManager::instance();
    QVERIFY(!hub->worker());
    hub->sendBytes("ignored"); // nothing bound: nothing happens

    auto first = std::make_unique<WorkerThreadImu>();
    WorkerThreadImu second;
    hub->bindWorker(first.get());
    hub->bindWorker(&second);
    QCOMPARE(hub->worker(), first.get());

    // Once the bound worker is gone, the next one can take its place.
    first.reset();
    QVERIFY(!hub->worker());
    hub->bindWorker(&second);
    QCOMPARE(hub->worker(), static_cast<WorkerThread*>(&second));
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

QTEST_MAIN(TestSerialPortManager)
#include "tst_serialportmanager.moc"
