/*
 * Nothing is preloaded on this platform, so waiting returns at once.
 */
#include "fontpreload.h"

FontPreload::FontPreload() = default;

FontPreload::~FontPreload() = default;

void FontPreload::wait() {}
