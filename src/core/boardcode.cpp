/*
 * Takes bytes from the lowest upward; dropped bytes make the text shorter than four characters.
 */
#include "boardcode.h"

QString boardCodeText(quint32 value) {
    if (value < 30)
        return QString::number(value);
    QString code;
    for (int shift = 0; shift < 32; shift += 8) {
        const quint32 n = (value >> shift) & 0xFF;
        if (n <= 9)
            code += QChar('0' + n);
        else if ((n >= 'A' && n <= 'Z') || (n >= 'a' && n <= 'z'))
            code += QChar(n);
    }
    return code;
}
