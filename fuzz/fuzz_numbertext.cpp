// Number formatting: every float as "%g" writes it, every integer as "%d" / "%u", and never a
// byte past the room the header promises.

#include "fuzzinput.h"

#include "core/numbertext.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Exactly the promised room, on the heap: one byte more is an ASan report.
struct Room {
    std::unique_ptr<char[]> bytes{new char[numbertext::kMaxLength]};
    char* begin() { return bytes.get(); }
};

void expectPrintf(const char* text, const char* end, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void expectPrintf(const char* text, const char* end, const char* format, ...) {
    char expected[64];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(expected, sizeof expected, format, args);
    va_end(args);
    fuzz::check(end - text == length && std::memcmp(text, expected, size_t(length)) == 0,
                "text equal to printf's");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietProcess();
    std::setlocale(LC_NUMERIC, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ExactBytes input(data, size);
    Room room;
    for (quint32 at = 0; at + 4 <= input.size(); at += 4) {
        quint32 bits;
        std::memcpy(&bits, input.data() + at, sizeof bits);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        expectPrintf(room.begin(), numbertext::writeFloat(room.begin(), value), "%g", double(value));
        expectPrintf(room.begin(), numbertext::writeUInt(room.begin(), bits), "%u", bits);
        expectPrintf(room.begin(), numbertext::writeInt(room.begin(), qint32(bits)), "%d", qint32(bits));
    }
    return 0;
}
