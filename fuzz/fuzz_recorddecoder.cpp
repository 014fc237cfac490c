// The recorded-data decoder: the rows and counts depend on the bytes only, never on how they
// are handed over (all at once, in pieces with flushes between them, byte by byte, or through
// the stream decoder's 1000-byte report pieces).

#include "fuzzinput.h"

#include "core/recorddecoder.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct Decoded {
    quint32 okCount;
    quint32 errorCount;
    QByteArray rows; // empty when no output file was made
    bool operator==(const Decoded& other) const {
        return okCount == other.okCount && errorCount == other.errorCount && rows == other.rows;
    }
};

// One directory for the whole run; each decode replaces its output file.
const QString& outputDir() {
    static QTemporaryDir dir(fuzz::scratchDirTemplate());
    static const QString path = dir.path();
    return path;
}

QByteArray takeOutput(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray rows = file.readAll();
    file.remove();
    return rows;
}

enum class Feeding { Whole, Pieces, Bytes };

Decoded decode(const fuzz::ExactBytes& input, Feeding feeding, fuzz::Draw& draw) {
    const QString path = outputDir() + QStringLiteral("/fed.txt");
    Decoded decoded{};
    {
        RecordDecoder decoder(path, RecordDecoder::Ahrs);
        // Each piece ends where its block ends: the decoder may not read past a piece.
        fuzz::PieceBlock block(input.size());
        for (quint32 start = 0; start < input.size();) {
            const quint32 length = feeding == Feeding::Whole   ? input.size()
                                   : feeding == Feeding::Bytes ? 1
                                                               : draw.pieceLength(input.size() - start);
            decoder.feed(block.place(input.data() + start, length), length);
            if (feeding == Feeding::Pieces && (draw.next() & 3) == 0)
                decoder.flush();
            start += length;
        }
        decoder.finish();
        decoder.close();
        decoded.okCount = decoder.okCount();
        decoded.errorCount = decoder.errorCount();
        fuzz::check(decoder.outputError().isEmpty(), "the output file is written");
    }
    decoded.rows = takeOutput(path);
    return decoded;
}

Decoded decodeStream(const fuzz::ExactBytes& input) {
    QByteArray bytes(reinterpret_cast<const char*>(input.data()), int(input.size()));
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    const QString path = outputDir() + QStringLiteral("/streamed.txt");
    const std::atomic<bool> stop{false};
    const DecodeOutcome outcome = decodeRecordedStream(source, input.size(), path, RecordDecoder::Ahrs, stop);
    fuzz::check(outcome.result != DecodeOutcome::ReadFailed && outcome.outputError.isEmpty(),
                "a buffer decodes without read or write errors");
    fuzz::check((outcome.result == DecodeOutcome::Decoded) == (outcome.okCount > 0),
                "decoded exactly when a frame was found");
    return {outcome.okCount, outcome.errorCount, takeOutput(path)};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ExactBytes input(data, size);
    fuzz::Draw draw(data, size);
    const Decoded whole = decode(input, Feeding::Whole, draw);
    fuzz::check(decode(input, Feeding::Pieces, draw) == whole, "pieces decode as the whole input");
    fuzz::check(decode(input, Feeding::Bytes, draw) == whole, "single bytes decode as the whole input");
    // One input in four, chosen by the input, also goes through the stream decoder: its 1 MiB
    // read block would otherwise take most of the run's time.
    if ((draw.next() & 3) == 0)
        fuzz::check(decodeStream(input) == whole, "the stream decoder decodes as the whole input");
    return 0;
}
