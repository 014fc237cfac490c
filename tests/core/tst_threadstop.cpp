// Ending a worker thread within a bound: a thread that ends goes at once with its object; a
// stuck one is logged and left to delete itself, out of its parent's reach, once it ends.

#include "core/log.h"
#include "core/threadstop.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {
constexpr int kShortBoundMs = 100;
constexpr int kTimeoutMs = 10000;
constexpr int kBlockedMs = 60000;

// A thread under a parent, with one object living in it that goes when the thread finishes.
struct ThreadWithObject {
    ThreadWithObject() : parent(new QObject), thread(new QThread(parent.get())), object(new QObject) {
        object->moveToThread(thread);
        QObject::connect(thread, &QThread::finished, object, &QObject::deleteLater);
        thread->start();
    }
    std::unique_ptr<QObject> parent;
    QPointer<QThread> thread;
    QPointer<QObject> object;
};
} // namespace

class TestThreadStop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endedThreadIsDeletedWithItsObject();
    void stuckThreadIsLoggedAndLeftToEndOnItsOwn();
};

void TestThreadStop::endedThreadIsDeletedWithItsObject() {
    ThreadWithObject running;
    QVERIFY(stopThreadWithin(running.thread, kThreadStopTimeoutMs));
    QVERIFY(running.thread.isNull());
    QVERIFY(running.object.isNull());
}

void TestThreadStop::stuckThreadIsLoggedAndLeftToEndOnItsOwn() {
    QTemporaryDir logDir;
    QVERIFY(logDir.isValid());
    QVERIFY(startLogging(logDir.path() + '/'));
    ThreadWithObject stuck;
    // The object blocks in a slot until released: an unbounded wait would last kBlockedMs.
    const auto release = std::make_shared<QSemaphore>();
    const auto blocked = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        stuck.object,
        [release, blocked] {
            blocked->release();
            release->tryAcquire(1, kBlockedMs);
        },
        Qt::QueuedConnection);
    QVERIFY(blocked->tryAcquire(1, kTimeoutMs));

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!stopThreadWithin(stuck.thread, kShortBoundMs));
    QVERIFY(clock.elapsed() < kTimeoutMs);
    QVERIFY(!stuck.thread.isNull() && stuck.thread->isRunning());
    QVERIFY(!stuck.object.isNull());
    QCOMPARE(stuck.thread->parent(), nullptr);
    stuck.parent.reset(); // must not take the running thread with it

    stopLogging();
    const QStringList logs = QDir(logDir.path()).entryList(QDir::Files);
    QCOMPARE(logs.size(), 1);
    QFile log(logDir.filePath(logs.first()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("worker thread did not stop in time"));

    // Once unblocked, it ends and both go.
    release->release();
    QTRY_VERIFY_WITH_TIMEOUT(stuck.thread.isNull() && stuck.object.isNull(), kTimeoutMs);
}

QTEST_GUILESS_MAIN(TestThreadStop)
#include "tst_threadstop.moc"
