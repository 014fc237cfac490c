#pragma once

// One module's pass of a parameter file: each value set with command 14 until the module
// acknowledges it or 3000 ms pass (at full pacing), then the flash save. Runs in the calling
// thread (the GUI thread of the parameter setting dialog, or dazirarav-cli's main thread) with
// local waits, so that thread's events go on; the link worker sends the commands and records each
// acknowledge.

#include "core/pacing.h"

#include <QMap>
#include <functional>

class ParameterPass {
public:
    // Tells whether the pass must end early (the user cancelled).
    using StopCheck = std::function<bool()>;
    // Called after each acknowledged value with the count so far.
    using Progress = std::function<void(int acknowledged)>;

    static constexpr int kValueTimeoutMs = 3000;
    static constexpr int kResendPauseMs = 100;
    static constexpr int kStoreTimeoutMs = 3000;
    static constexpr int kStorePollMs = 20;

    explicit ParameterPass(StopCheck stopped = {}) : m_stopped(std::move(stopped)) {}

    // Sets the values in index order; returns how many were acknowledged.
    int setValues(const QMap<quint32, float>& values, const Progress& progress = {});
    // Sends the flash save; true when the module acknowledged it in time. A stop ends the wait.
    bool storeToFlash();

private:
    bool stopped() const { return m_stopped && m_stopped(); }

    StopCheck m_stopped;
    // Full length in the product; shortened in tests against the simulator.
    const Pacing m_pacing = Pacing::fromEnvironment();
};
