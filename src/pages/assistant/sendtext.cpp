/*
 * Stateless string and byte helpers for the assistant page, built on Qt Core and hexPairsText.
 */
#include "sendtext.h"

#include "core/longcommandtext.h"

namespace sendtext {

QString withLineEnd(const QString& text) {
    QString cmd = text;
    cmd.replace(QLatin1String("\\r"), QLatin1String("\r"));
    cmd.replace(QLatin1String("\\n"), QLatin1String("\n"));
    if (cmd.endsWith(QLatin1String("\r\n")))
        return cmd;
    if (cmd.endsWith('\n'))
        cmd.chop(1);
    // E.g. typed "AT\n" (backslash and n) becomes "AT" plus LF, loses the LF, and ends as "AT"
    // plus CR LF.
    return cmd + QLatin1String("\r\n");
}

HexBytes hexBytes(const QString& text) {
    HexBytes result;
    result.cleaned = text;
    for (const QChar dropped : {QChar(' '), QChar(','), QChar('\r'), QChar('\n')})
        result.cleaned.remove(dropped);
    for (int i = 0; i < result.cleaned.size(); i += 2) {
        bool ok = false;
        // A lone last digit is read as one byte; e.g. "ABC" gives 0xAB and then 0x0C.
        const uint value = result.cleaned.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            return result;
        result.bytes.append(char(value));
    }
    result.ok = true;
    return result;
}

QString utf8Text(const QByteArray& bytes) {
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

QString shownText(const QByteArray& bytes, bool hex) {
    return hex ? hexPairsText(bytes, ' ') : utf8Text(bytes);
}

QString blockPrefix(const QDateTime& time, const QString& direction, bool hex) {
    return "[" + time.toString("yyyy-MM-dd hh:mm:ss.zzz") + "]# " + direction +
           (hex ? QLatin1String(" HEX >") : QLatin1String(" ASCII >"));
}

} // namespace sendtext
