#pragma once

// Numbers as text for bulk row writing, independent of the locale and without streams.
// Each function writes at the given position and returns the position after the text; it may
// use all kMaxLength bytes from the position as scratch.

#include <QtGlobal>

namespace numbertext {

// Room enough for any one number written here, and the bytes it may use as scratch.
constexpr int kMaxLength = 16;

// The value as C's "%g" writes it in the "C" locale: 6 significant digits, the shorter of
// fixed and scientific notation, trailing zeros dropped ("0.5", "12.3457", "1.23457e+06").
char* writeFloat(char* out, float value);
char* writeUInt(char* out, quint32 value);
char* writeInt(char* out, qint32 value);

} // namespace numbertext
