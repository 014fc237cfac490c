#pragma once

// A fixed set of worker threads running queued callables in the order they were queued.

#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <queue>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

class ThreadPool {
public:
    static constexpr size_t kDefaultThreads = 10;

    // The process-wide pool; its threads start on the first call.
    static ThreadPool& instance();

    explicit ThreadPool(size_t threads = kDefaultThreads);
    // Lets the queued tasks finish, then joins the threads.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues f; the future yields its result or rethrows its exception. Throws
    // std::runtime_error once the pool has been stopped.
    template <class F> std::future<std::invoke_result_t<F>> enqueue(F&& f);

    // Sets the stop flag, wakes every thread and joins them after the queue has drained.
    void stop();

private:
    void workerLoop();

    std::vector<std::thread> m_workers;
    std::queue<std::function<void()>> m_tasks;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_stop = false;
};

template <class F> std::future<std::invoke_result_t<F>> ThreadPool::enqueue(F&& f) {
    using Result = std::invoke_result_t<F>;
    // std::function needs a copyable callable; the packaged task is not, so share it.
    auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<F>(f));
    std::future<Result> result = task->get_future();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_stop) {
            throw std::runtime_error("enqueue on stopped ThreadPool");
        }
        m_tasks.emplace([task] { (*task)(); });
    }
    m_condition.notify_one();
    return result;
}
