// The receive frame parser: byte by byte, all at once and in pieces cut anywhere, the same
// bytes give the same frames and the same CRC failures (rescans of rejected frames included),
// and every frame it hands out carries a CRC that matches its bytes. At the end of the stream
// it finds the frames a frame cut short had hidden.

#include "fuzzinput.h"

#include "core/crc.h"
#include "core/frameparser.h"

#include <vector>

namespace {

struct Event {
    FrameParser::Result result;
    quint16 id;
    std::vector<quint8> payload;
    bool operator==(const Event& other) const {
        return result == other.result && id == other.id && payload == other.payload;
    }
};

Event eventOf(FrameParser::Result result, const FrameParser& parser) {
    Event event{result, 0, {}};
    if (result == FrameParser::FrameReady) {
        event.id = parser.id();
        event.payload.assign(parser.payload(), parser.payload() + parser.length());
    }
    return event;
}

// The frame's CRC over its sync, id, length and payload bytes, computed apart from the parser.
void expectSoundFrame(const FrameParser& parser, quint8 sync1, quint8 sync2) {
    fuzz::check(parser.length() > 0 && parser.length() < FrameParser::kPayloadCapacity,
                "frame length in range");
    const quint8 header[] = {sync1,
                             sync2,
                             quint8(parser.id()),
                             quint8(parser.id() >> 8),
                             quint8(parser.length()),
                             quint8(parser.length() >> 8)};
    const quint32 crc = crc32Update(crc32Update(1, header, sizeof header), parser.payload(), parser.length());
    fuzz::check(crc == parser.receivedCrc(), "a delivered frame's CRC matches its bytes");
}

// One parser per sync order and way of feeding for the whole run, each back to hunting for a
// sync at the start of an input: a parser's 100 kB payload buffer is no per-input cost.
FrameParser& parserFor(quint8 sync1, int feeding) {
    static FrameParser parsers[2][3] = {
        {FrameParser(0xAA, 0x55), FrameParser(0xAA, 0x55), FrameParser(0xAA, 0x55)},
        {FrameParser(0x55, 0xAA), FrameParser(0x55, 0xAA), FrameParser(0x55, 0xAA)}};
    FrameParser& parser = parsers[sync1 == 0xAA ? 0 : 1][feeding];
    parser.reset();
    return parser;
}

enum Feeding { ByteByByte, Whole, Pieces };

// Each piece ends where its block ends: the parser may not read past a piece.
std::vector<Event> fed(const fuzz::ExactBytes& input, quint8 sync1, quint8 sync2, Feeding feeding,
                       fuzz::Draw& draw) {
    FrameParser& parser = parserFor(sync1, feeding);
    fuzz::PieceBlock block(input.size());
    std::vector<Event> events;
    for (quint32 start = 0; start < input.size();) {
        const quint32 left = input.size() - start;
        const quint32 length = feeding == ByteByByte ? 1 : feeding == Whole ? left : draw.pieceLength(left);
        parser.feed(block.place(input.data() + start, length), int(length), [&](FrameParser::Result result) {
            if (result == FrameParser::FrameReady)
                expectSoundFrame(parser, sync1, sync2);
            events.push_back(eventOf(result, parser));
        });
        start += length;
    }
    parser.finish([&](FrameParser::Result result) {
        if (result == FrameParser::FrameReady)
            expectSoundFrame(parser, sync1, sync2);
        events.push_back(eventOf(result, parser));
    });
    return events;
}

// The frames the input holds when the stream goes on with bytes that start no frame, long
// enough to complete any frame still waiting (a length field has 16 bits): those finish()
// finds at the input's end.
std::vector<Event> framesBeforePadding(const fuzz::ExactBytes& input, quint8 sync1) {
    static const std::vector<quint8> padding(65535 + 16, quint8(0)); // neither sync byte
    FrameParser& parser = parserFor(sync1, ByteByByte);
    std::vector<Event> frames;
    auto onResult = [&](FrameParser::Result result) {
        if (result == FrameParser::FrameReady)
            frames.push_back(eventOf(result, parser));
    };
    parser.feed(input.data(), int(input.size()), onResult);
    parser.feed(padding.data(), int(padding.size()), onResult);
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ExactBytes input(data, size);
    fuzz::Draw draw(data, size);
    // The module's frames start AA 55; the host's, which the simulator parses, 55 AA.
    const bool hostFrames = draw.next() & 1;
    const quint8 sync1 = hostFrames ? 0x55 : 0xAA;
    const quint8 sync2 = hostFrames ? 0xAA : 0x55;

    const std::vector<Event> reference = fed(input, sync1, sync2, ByteByByte, draw);
    fuzz::check(fed(input, sync1, sync2, Whole, draw) == reference, "whole input gives the byte-wise frames");
    fuzz::check(fed(input, sync1, sync2, Pieces, draw) == reference, "pieces give the byte-wise frames");
    // One input in eight: the padding is 64 kB to hunt through.
    if ((draw.next() & 7) == 0) {
        std::vector<Event> frames;
        for (const Event& event : reference)
            if (event.result == FrameParser::FrameReady)
                frames.push_back(event);
        fuzz::check(framesBeforePadding(input, sync1) == frames,
                    "at the end, the frames found as if the stream went on without another frame");
    }
    return 0;
}
