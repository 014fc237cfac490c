// The CAN data assembler: any run of messages, of any length, ends each in the outcome its id
// promises, a message it ignores changes nothing, and a short message reads its missing bytes
// as zero.

#include "fuzzinput.h"

#include "core/candata.h"

#include <QtEndian>
#include <cstring>

namespace {

// Ids the assembler knows, the tunnel id 200 and one it does not know: the fuzzer chooses
// among them with one byte instead of hitting them by chance.
constexpr quint32 kIds[] = {101, 102, 103, 104, 105, 370, 374, 378, 200, 0};

// Each message takes one id byte, one length byte (any value, lengths above 8 included)
// and eight data bytes.
constexpr quint32 kMessageSize = 10;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ExactBytes input(data, size);
    CanDataAssembler assembler;
    for (quint32 at = 0; at + kMessageSize <= input.size(); at += kMessageSize) {
        const quint8* m = input.data() + at;
        // In its own exactly sized block: the assembler may not read past the message.
        std::unique_ptr<TPCANMsg> message(new TPCANMsg);
        const quint8 choice = m[0];
        message->ID = choice < 0xF0 ? kIds[choice % (sizeof kIds / sizeof kIds[0])] : 0x300u + choice;
        message->LEN = m[1];
        std::memcpy(message->DATA, m + 2, 8);

        const AhrsData before = assembler.record();
        const CanDataAssembler::Result result = assembler.take(*message);
        quint8 seen[8] = {};
        std::memcpy(seen, message->DATA, qMin<size_t>(message->LEN, 8));
        switch (message->ID) {
        case 101:
        case 102:
        case 103:
        case 104:
        case 370:
        case 374:
            fuzz::check(result.outcome == CanDataAssembler::Outcome::Stored, "a piece is stored");
            break;
        case 105:
            fuzz::check(result.outcome == CanDataAssembler::Outcome::Completed &&
                            result.index == qFromLittleEndian<quint16>(seen + 6),
                        "message 105 completes with its sample index");
            break;
        case 378:
            fuzz::check(result.outcome == CanDataAssembler::Outcome::Completed && result.index == 1 &&
                            assembler.record().time_us < 512,
                        "message 378 completes the raw set with a nine-bit status");
            break;
        default:
            fuzz::check(result.outcome == CanDataAssembler::Outcome::Ignored &&
                            std::memcmp(&before, &assembler.record(), sizeof before) == 0,
                        "an ignored message changes nothing");
            break;
        }
    }
    return 0;
}
