#include "fontpreload.h"

#include <fontconfig/fontconfig.h>

// Qt's font database starts with FcInit() too; once this one has run, that call finds the
// configuration in place.
FontPreload::FontPreload() : m_thread([] { FcInit(); }) {}

FontPreload::~FontPreload() {
    wait();
}

void FontPreload::wait() {
    if (m_thread.joinable())
        m_thread.join();
}
