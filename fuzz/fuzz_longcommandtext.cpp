// Long command text: any text is checked and read without a fault, and bytes written as text
// read back as those bytes: the check passes exactly when their last four bytes are the CRC
// of the others, and the parse gives the frame's id and parameters.

#include "fuzzinput.h"

#include "core/crc.h"
#include "core/frames.h"
#include "core/longcommandtext.h"

#include <QtEndian>

namespace {

void expectCheckOfBytes(const QByteArray& bytes, char separator) {
    const LongCommandCheck check = checkLongCommandText(hexPairsText(bytes, separator));
    const int n = bytes.size();
    LongCommandCheck::Outcome expected;
    if (n == 0)
        expected = LongCommandCheck::Empty;
    else if (n < 5)
        expected = LongCommandCheck::TooShort;
    else if (n < 6)
        expected = LongCommandCheck::TooFewBytes;
    else {
        const auto* b = reinterpret_cast<const quint8*>(bytes.constData());
        const bool crcMatches = crc32Update(1, b, quint32(n - 4)) == qFromLittleEndian<quint32>(b + n - 4);
        expected = crcMatches ? LongCommandCheck::Passed : LongCommandCheck::Failed;
    }
    fuzz::check(check.outcome == expected, "bytes as text check as the bytes do");
}

void expectParseOfBytes(const QByteArray& bytes) {
    QByteArray frame = bytes.left(frames::kLongCommandSize);
    frame.append(QByteArray(frames::kLongCommandSize - frame.size(), '\0'));
    const LongCommandFields fields = parseLongCommandText(hexPairsText(bytes, ','));
    const auto* f = reinterpret_cast<const quint8*>(frame.constData());
    fuzz::check(fields.id == qFromLittleEndian<quint16>(f + 2), "the id is bytes 2 and 3");
    fuzz::check(std::memcmp(&fields.params, f + frames::kHeaderSize, sizeof fields.params) == 0,
                "the parameters are the bytes after the header");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ExactBytes input(data, size);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(input.data()), int(input.size()));
    const LongCommandCheck check = checkLongCommandText(text);
    check.log();
    fuzz::check(!check.userText().isEmpty(), "every outcome has a text");
    parseLongCommandText(text);

    const QByteArray bytes(reinterpret_cast<const char*>(input.data()), int(input.size()));
    expectCheckOfBytes(bytes, ' ');
    expectCheckOfBytes(bytes, ',');
    expectParseOfBytes(bytes);
    return 0;
}
