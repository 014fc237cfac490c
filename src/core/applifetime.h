#pragma once

// The application's end. Once the close of the window is confirmed, sequences still waiting for
// a module end the process instead of talking to one nobody watches, and a running decode stops.

#include <atomic>

class AppLifetime {
public:
    static AppLifetime& instance();

    // From the main window, when its close is confirmed.
    void beginClosing() { m_closing = true; }
    bool isClosing() const { return m_closing; }
    // A test's next case starts with a program that is not closing.
    void reset() { m_closing = false; }

private:
    AppLifetime() = default;
    std::atomic<bool> m_closing{false};
};
