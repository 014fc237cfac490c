#pragma once

// What the live page benchmarks share: records sent to the pages from a thread of their own
// at a fixed rate, as the link worker sends them, and the GUI thread's CPU seconds per second
// of stream, the best of several runs on a freshly shown page each.

#include "core/metatypes.h"
#include "core/settingmanager.h"
#include "link/recvdatahandlemanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <time.h>

namespace LivePageDriver {

// Made after the QApplication: reads the arguments, seconds per run (default 5) and runs per
// figure, the best one kept (default 4: this machine's speed drifts by a third from one run to
// the next, and more short runs find its quiet moments more surely than fewer long ones); keeps the settings
// in a temporary directory while it lives, and registers the record types.
class BenchSetup {
public:
    BenchSetup(int argc, char* argv[])
        : seconds(argc > 1 ? qMax(1, atoi(argv[1])) : 5), repeats(argc > 2 ? qMax(1, atoi(argv[2])) : 4) {
        SettingManager::setInstanceBaseDir(m_configDir.path());
        registerMetaTypes();
        std::printf("%d s of stream per run, best of %d runs (other load on the machine only adds)\n",
                    seconds, repeats);
    }

    const int seconds;
    const int repeats;

private:
    QTemporaryDir m_configDir;
};

inline double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

inline bool waitExposed(QWidget& page) {
    QElapsedTimer waited;
    waited.start();
    while (!(page.windowHandle() && page.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return page.windowHandle() && page.windowHandle()->isExposed();
}

// Sends recordAt(n, rateHz) as pageMessage for the duration on absolute deadlines, each record
// a read of its own handed over as the link's worker hands records over, then ends the loop.
template <typename RecordAt>
void stream(int pageMessage, RecordAt recordAt, int rateHz, int seconds, QEventLoop* loop) {
    auto* hub = RecvDataHandleManager::instance();
    const auto start = std::chrono::steady_clock::now();
    const quint64 total = quint64(rateHz) * quint64(seconds);
    for (quint64 n = 0; n < total; ++n) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(n * 1000000u / quint64(rateHz)));
        const RecvDataHandleManager::Batch read;
        hub->postRecordToPages({pageMessage}, recordAt(n, rateHz));
    }
    // Queued behind the last record, so the loop ends once every record was taken in.
    QMetaObject::invokeMethod(loop, "quit", Qt::QueuedConnection);
}

// CPU seconds of the GUI thread per second of stream.
template <typename RecordAt> double measure(int pageMessage, RecordAt recordAt, int rateHz, int seconds) {
    QEventLoop loop;
    const double before = threadCpuSeconds();
    std::thread sender(stream<RecordAt>, pageMessage, recordAt, rateHz, seconds, &loop);
    loop.exec();
    const double used = threadCpuSeconds() - before;
    sender.join();
    return used / seconds;
}

struct RateFigures {
    double at100Hz = 0;
    double at1000Hz = 0;
};

// The best of repeats runs at 100 Hz and at 1000 Hz, a page from makePage shown for each run;
// prints the figures under name.
template <typename MakePage, typename RecordAt>
RateFigures measureRates(const char* name, MakePage makePage, int pageMessage, RecordAt recordAt, int seconds,
                         int repeats) {
    const int rates[] = {100, 1000};
    double perRate[2] = {};
    for (int r = 0; r < 2; ++r) {
        double best = 1e9;
        for (int run = 0; run < repeats; ++run) {
            std::unique_ptr<QWidget> page = makePage();
            page->show();
            if (!waitExposed(*page))
                std::fprintf(stderr, "%s was not exposed\n", name);
            best = std::min(best, measure(pageMessage, recordAt, rates[r], seconds));
        }
        perRate[r] = best;
        std::printf("%-16s %4d Hz: %.4f CPU s per s of stream\n", name, rates[r], perRate[r]);
        std::fflush(stdout);
    }
    return {perRate[0], perRate[1]};
}

// The goal of a page: CPU seconds per second of stream at 1000 Hz, and the 1000 Hz figure over
// the 100 Hz one, which should stay close to 1 since drawing is clocked by the pages' refresh
// rates.
struct Goal {
    double at1000Hz = 0.15;
    double ratio = 1.3;
};

// Prints each figure beside its goal; whether the page met both.
inline bool withinGoal(const char* name, const RateFigures& figures, Goal goal = {}) {
    const double ratio = figures.at1000Hz / figures.at100Hz;
    std::printf("%-16s 1000 Hz: %.4f CPU s per s (goal <= %.2f); 1000 Hz / 100 Hz: %.2f (goal <= %.2f)\n",
                name, figures.at1000Hz, goal.at1000Hz, ratio, goal.ratio);
    return figures.at1000Hz <= goal.at1000Hz && ratio <= goal.ratio;
}

} // namespace LivePageDriver
