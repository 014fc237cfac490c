/*
 * Supplies the default Clock: steady_clock read in whole milliseconds, one shared instance built
 * on first use.
 */
#include "clock.h"

#include <chrono>

namespace {
class SystemClock : public Clock {
public:
    qint64 nowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};
} // namespace

const Clock& Clock::system() {
    static const SystemClock clock;
    return clock;
}
