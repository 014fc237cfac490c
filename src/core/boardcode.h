#pragma once

#include <QString>

// The four-letter board code of a 32-bit value: below 30 its decimal text; otherwise each
// of its four bytes, last byte first, as a character: 0..9 give that digit, the codes of
// "A"-"Z" and "a"-"z" give the letter, anything else gives nothing.
QString boardCodeText(quint32 value);
