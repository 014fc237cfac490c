/*
 * Reads long-command frames typed as hex text. checkLongCommandText tests, in order, for empty
 * text, foreign characters, fewer than 10 hex digits, fewer than 5 parts and fewer than 6 bytes,
 * then compares the frame's CRC. parseLongCommandText fills a fixed-size frame and reads its id
 * and parameter payload. userText and log turn a check's outcome into the user's message and a log
 * line.
 */
#include "longcommandtext.h"

#include "crc.h"
#include "frames.h"
#include "log.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QVector>
#include <QtEndian>

namespace {

constexpr int kMinDigits = 10;
constexpr int kMinParts = 5;
constexpr int kMinBytes = 6;

QString tr(const char* text) {
    return QCoreApplication::translate("LongCommandCheck", text);
}

} // namespace

// {0x0A, 0xFF} with ' ' gives "0A FF".
QString hexPairsText(const QByteArray& bytes, char separator) {
    return QString::fromLatin1(bytes.toHex(separator).toUpper());
}

LongCommandFields parseLongCommandText(const QString& text) {
    QByteArray frame(frames::kLongCommandSize, '\0');
    int filled = 0;
    // Only commas split here, so "AA BB" is one part, which toUInt rejects and skips. Each value
    // keeps its low byte ("1FF" gives 0xFF). The frame stops at kLongCommandSize bytes, and
    // unfilled bytes stay 0.
    const QStringList parts = text.split(',', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        if (!ok)
            continue;
        frame[filled++] = char(value & 0xFF);
        if (filled == frame.size())
            break;
    }
    const auto* bytes = reinterpret_cast<const quint8*>(frame.constData());
    LongCommandFields fields;
    // The id is the little-endian word at bytes 2 and 3; the payload starts after the header.
    fields.id = qFromLittleEndian<quint16>(bytes + 2);
    fields.params = recordFromBytes<RecvOneParameterPayload>(bytes + frames::kHeaderSize,
                                                             quint32(sizeof(RecvOneParameterPayload)));
    return fields;
}

QString LongCommandCheck::userText() const {
    switch (outcome) {
    case Passed:
        return tr("校验通过");
    case Failed:
    case TooFewBytes:
        return tr("校验失败");
    case Empty:
        return tr("命令不能为空");
    case UnknownCharacters:
    case TooFewParts:
        return tr("未知字符,请保持格式一致,以逗号(,)或者空格( )分割");
    case TooShort:
        return tr("检验字符串长度过短");
    }
    return QString();
}

// Only Passed, Failed and TooFewBytes are logged.
void LongCommandCheck::log() const {
    switch (outcome) {
    case Passed:
        LOG_INFO() << "SUCCESS\t" + QString::number(computedCrc) + "\t" + QString::number(receivedCrc);
        break;
    case Failed:
        LOG_INFO() << "FAILED\t" + QString::number(computedCrc) + "\t" + QString::number(receivedCrc);
        break;
    case TooFewBytes:
        LOG_DEBUG() << "FAILED list.size() <= 5";
        break;
    default:
        break;
    }
}

LongCommandCheck checkLongCommandText(const QString& text) {
    LongCommandCheck check;
    if (text.isEmpty()) {
        check.outcome = LongCommandCheck::Empty;
        return check;
    }
    static const QRegularExpression unknown(QStringLiteral("[^0-9A-Fa-f,\\s]"));
    if (text.contains(unknown)) {
        check.outcome = LongCommandCheck::UnknownCharacters;
        return check;
    }
    // simplified() turns each whitespace run into one space, so digits are counted without spaces
    // and commas, and commas become spaces before the split. "AA BB CC DD EE" passes with 10
    // digits and 5 parts but yields 5 bytes, and ends as TooFewBytes.
    const QString collapsed = text.simplified();
    if (QString(collapsed).remove(' ').remove(',').size() < kMinDigits) {
        check.outcome = LongCommandCheck::TooShort;
        return check;
    }
    const QStringList parts = QString(collapsed).replace(',', ' ').split(' ', Qt::SkipEmptyParts);
    if (parts.size() < kMinParts) {
        check.outcome = LongCommandCheck::TooFewParts;
        return check;
    }

    QVector<quint8> bytes;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        // A part too long for 32 bits fails toUInt and is dropped, which can leave fewer than 6
        // bytes.
        if (ok)
            bytes.append(quint8(value & 0xFF));
    }
    if (bytes.size() < kMinBytes) {
        check.outcome = LongCommandCheck::TooFewBytes;
        return check;
    }
    // The CRC covers every byte but the last kCrcSize; the received CRC is read little-endian from
    // there.
    const quint32 covered = quint32(bytes.size() - frames::kCrcSize);
    check.computedCrc = crc32Update(1, bytes.constData(), covered);
    check.receivedCrc = qFromLittleEndian<quint32>(bytes.constData() + covered);
    check.outcome =
        check.computedCrc == check.receivedCrc ? LongCommandCheck::Passed : LongCommandCheck::Failed;
    return check;
}
