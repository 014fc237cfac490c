/*
 * Tests ThreadPool: a single worker runs tasks in the order they were queued, futures return
 * values and rethrow exceptions, the shared instance runs ten tasks at once, and stop lets queued
 * work finish while any later enqueue throws std::runtime_error.
 */
#include "app/threadpool.h"

#include <QtTest>
#include <atomic>
#include <chrono>

class TestThreadPool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneThreadRunsTasksInQueueOrder();
    void futuresCarryResultsAndExceptions();
    void processPoolRunsTenTasksAtOnce();
    void enqueueAfterStopThrows();
};

void TestThreadPool::oneThreadRunsTasksInQueueOrder() {
    std::vector<int> order;
    {
        // With one worker only that thread touches order, so no lock is needed; the main thread
        // reads it only after the pool is destroyed.
        ThreadPool pool(1);
        for (int i = 0; i < 200; ++i) {
            pool.enqueue([&order, i] { order.push_back(i); });
        }
    } // destruction lets the queue drain
    QCOMPARE(int(order.size()), 200);
    for (int i = 0; i < 200; ++i) {
        QCOMPARE(order[size_t(i)], i);
    }
}

void TestThreadPool::futuresCarryResultsAndExceptions() {
    ThreadPool pool(3);
    std::vector<std::future<int>> squares;
    for (int i = 0; i < 20; ++i) {
        squares.push_back(pool.enqueue([i] { return i * i; }));
    }
    // The explicit QString return type lets the lambda throw and still yield a future; get()
    // rethrows the stored exception.
    auto failing = pool.enqueue([]() -> QString { throw std::logic_error("task failed"); });
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(squares[size_t(i)].get(), i * i);
    }
    QVERIFY_EXCEPTION_THROWN(failing.get(), std::logic_error);
}

// Ten tasks that each wait for all ten to be running can only finish on ten threads.
void TestThreadPool::processPoolRunsTenTasksAtOnce() {
    std::atomic<int> running{0};
    std::vector<std::future<bool>> tasks;
    for (int i = 0; i < 10; ++i) {
        tasks.push_back(ThreadPool::instance().enqueue([&running] {
            ++running;
            // The 30-second deadline makes a pool with too few threads fail the test instead of
            // hanging.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (running < 10 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
            return running >= 10;
        }));
    }
    for (auto& task : tasks) {
        QVERIFY(task.get());
    }
}

void TestThreadPool::enqueueAfterStopThrows() {
    ThreadPool pool(2);
    auto queued = pool.enqueue([] { return 7; });
    pool.stop();
    // A task queued before stop() still completes and delivers its value.
    QCOMPARE(queued.get(), 7);
    try {
        pool.enqueue([] {});
        QFAIL("enqueue after stop did not throw");
    } catch (const std::runtime_error& error) {
        QCOMPARE(QString(error.what()), QString("enqueue on stopped ThreadPool"));
    }
}

QTEST_APPLESS_MAIN(TestThreadPool)
#include "tst_threadpool.moc"
