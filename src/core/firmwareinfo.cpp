#include "firmwareinfo.h"

#include "boardcode.h"

#include <QStringList>

namespace {

// A zero-terminated Latin-1 field; a field without a terminator ends at its size.
template <size_t N> QString fieldText(const char (&field)[N]) {
    return QString::fromLatin1(field, int(qstrnlen(field, N)));
}

} // namespace

QString firmwareInfoText(const FirmwareInfoPayload& info) {
    QString line4;
    for (int i = 0; i < 3; ++i)
        line4 += QString::number(info.line4[i]);
    const QStringList lines = {
        QString::number(info.line1),
        QString::number(info.line2),
        boardCodeText(info.boardCode),
        line4,
        fieldText(info.text1) + ',' + fieldText(info.text2),
        fieldText(info.text3),
    };
    return lines.join('\n');
}
