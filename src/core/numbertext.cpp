#include "numbertext.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace numbertext {

namespace {

constexpr int kMinPow = -40;
constexpr int kMaxPow = 50;

// 10^k correctly rounded to double, for every scale a normal float needs.
const std::array<double, kMaxPow - kMinPow + 1>& powersOfTen() {
    static const auto table = [] {
        std::array<double, kMaxPow - kMinPow + 1> t{};
        for (int k = kMinPow; k <= kMaxPow; ++k) {
            const std::string text = "1e" + std::to_string(k);
            std::from_chars(text.data(), text.data() + text.size(), t[size_t(k - kMinPow)]);
        }
        return t;
    }();
    return table;
}

// floor(log10(2^e)) for the binary exponent e of every normal float (biased 1..254): the
// decimal exponent of such a float or one less.
constexpr std::array<qint8, 256> makeDecimalExponents() {
    std::array<qint8, 256> t{};
    for (int biased = 1; biased < 255; ++biased) {
        const int scaled = (biased - 127) * 78913; // log10(2) * 2^18
        t[size_t(biased)] = qint8(scaled >= 0 ? scaled / 262144 : -((-scaled + 262143) / 262144));
    }
    return t;
}
constexpr auto kDecimalExponents = makeDecimalExponents();

// "000" to "999", three characters each: six digits in two look-ups instead of six divisions.
constexpr std::array<char, 3000> makeThreeDigits() {
    std::array<char, 3000> t{};
    for (int i = 0; i < 1000; ++i) {
        t[size_t(3 * i)] = char('0' + i / 100);
        t[size_t(3 * i + 1)] = char('0' + i / 10 % 10);
        t[size_t(3 * i + 2)] = char('0' + i % 10);
    }
    return t;
}
constexpr auto kThreeDigits = makeThreeDigits();

char* writeFloatExactly(char* out, float value) {
    return std::to_chars(out, out + kMaxLength, double(value), std::chars_format::general, 6).ptr;
}

} // namespace

// The six significant digits come from one multiplication in double precision, whose error
// (below 1e-9 of a unit in the sixth digit) can only matter when the value lies next to a
// rounding midpoint; those values, and zeros, subnormals, infinities and NaNs, go to the exact
// conversion. That keeps the text byte-identical to "%g" at a fraction of its cost.
char* writeFloat(char* out, float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = int((bits >> 23) & 0xFF);
    if (biased == 0 || biased == 0xFF)
        return writeFloatExactly(out, value);
    const auto& pow10 = powersOfTen();
    const double magnitude = std::fabs(double(value));
    int exponent = kDecimalExponents[size_t(biased)];
    if (magnitude >= pow10[size_t(exponent + 1 - kMinPow)])
        ++exponent;
    const double scaled = magnitude * pow10[size_t(5 - exponent - kMinPow)];
    quint32 digits = quint32(scaled);
    const double fraction = scaled - double(digits);
    if (fraction > 0.5 - 1e-6 && fraction < 0.5 + 1e-6)
        return writeFloatExactly(out, value);
    if (fraction > 0.5)
        ++digits;
    if (digits >= 1000000) { // rounded up to the next power of ten
        digits = 100000;
        ++exponent;
    }
    if (digits < 100000)
        return writeFloatExactly(out, value);

    char d[6];
    std::memcpy(d, &kThreeDigits[3 * (digits / 1000)], 3);
    std::memcpy(d + 3, &kThreeDigits[3 * (digits % 1000)], 3);
    int count = 6;
    while (count > 1 && d[count - 1] == '0')
        --count;

    char* p = out;
    if (bits >> 31)
        *p++ = '-';
    if (exponent < -4 || exponent >= 6) {
        *p++ = d[0];
        if (count > 1) {
            *p++ = '.';
            for (int i = 1; i < count; ++i)
                *p++ = d[i];
        }
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        const int shown = std::abs(exponent);
        *p++ = char('0' + shown / 10); // a float's decimal exponent has at most two digits
        *p++ = char('0' + shown % 10);
    } else if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i)
            *p++ = d[i];
        if (count > exponent + 1) {
            *p++ = '.';
            for (int i = exponent + 1; i < count; ++i)
                *p++ = d[i];
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -exponent - 1; ++i)
            *p++ = '0';
        for (int i = 0; i < count; ++i)
            *p++ = d[i];
    }
    return p;
}

char* writeUInt(char* out, quint32 value) {
    return std::to_chars(out, out + kMaxLength, value).ptr;
}

char* writeInt(char* out, qint32 value) {
    return std::to_chars(out, out + kMaxLength, value).ptr;
}

} // namespace numbertext
