#pragma once

// Reads the system's font configuration in a thread of its own while the program connects to
// the window system, so the first text the window measures finds it read. On Linux that is
// fontconfig's configuration and caches (a few tens of milliseconds, most of the font set-up
// before the first paint); where the window system lists the fonts itself (Windows) there is
// nothing to read ahead.

#include <thread>

class FontPreload {
public:
    FontPreload();
    // Waits for the read: it ends on its own within tens of milliseconds.
    ~FontPreload();
    FontPreload(const FontPreload&) = delete;
    FontPreload& operator=(const FontPreload&) = delete;

    // Returns once the configuration is read; a text measured before would read it a second
    // time, beside this one.
    void wait();

private:
    std::thread m_thread;
};
