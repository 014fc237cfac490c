#pragma once

// What the one who starts a firmware run (the page, the command line) shares with the run:
// the cancel, whether the run still goes on, and a batch run's answer whether the modules
// found are right. Written by the GUI thread, read by the run in the link worker's thread.

#include <QMetaType>
#include <QObject>
#include <atomic>
#include <memory>

class FlashControl {
public:
    enum class ModuleCount { Unanswered, Right, Wrong };

    // Asked by the cancel button, or by closing the run's link or the window.
    void cancel() { m_cancelled = true; }
    bool cancelRequested() const { return m_cancelled; }

    // A run goes on from its start until the run has ended, or its starter stopped following it.
    bool isRunning() const { return !m_finished; }
    void finish() { m_finished = true; }

    // The link worker that carries the run; compared, never followed.
    void setLink(const QObject* worker) { m_link = worker; }
    bool carriedBy(const QObject* worker) const { return worker && m_link == worker; }

    void answerModuleCount(bool right) { m_moduleCount = right ? ModuleCount::Right : ModuleCount::Wrong; }
    ModuleCount moduleCount() const { return m_moduleCount; }
    // The run asks again: a fresh question waits for a fresh answer.
    void clearModuleCount() { m_moduleCount = ModuleCount::Unanswered; }

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
    std::atomic<ModuleCount> m_moduleCount{ModuleCount::Unanswered};
    std::atomic<const QObject*> m_link{nullptr};
};

using FlashControlPtr = std::shared_ptr<FlashControl>;
Q_DECLARE_METATYPE(FlashControlPtr)
