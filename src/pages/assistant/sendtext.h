#pragma once

// What the serial assistant makes of the typed text before it goes to the port, and how it
// shows bytes. Qt Core only.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace sendtext {

// Typed "\r" and "\n" escapes become real line ends, and the command ends with exactly one
// CR LF: a trailing CR LF is kept, a trailing LF becomes CR LF, anything else gets CR LF.
QString withLineEnd(const QString& text);

struct HexBytes {
    bool ok = false;
    QByteArray bytes;
    QString cleaned; // the text without spaces, commas and line ends
};

// Hexadecimal text to bytes: spaces, commas and line ends are dropped, the rest is read two
// digits at a time (a lone last digit alone); one piece that is not hexadecimal fails it all.
HexBytes hexBytes(const QString& text);

// All the bytes read as UTF-8: a zero byte in a binary answer does not end the text.
QString utf8Text(const QByteArray& bytes);

// Upper-case hexadecimal pairs separated by spaces ("55 AA 01"), or the bytes read as UTF-8.
QString shownText(const QByteArray& bytes, bool hex);

// "[yyyy-MM-dd hh:mm:ss.zzz]# <direction> HEX >" or "... ASCII >", the prefix of a sent or
// received block.
QString blockPrefix(const QDateTime& time, const QString& direction, bool hex);

} // namespace sendtext
