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

// Trailing zeros of "000" to "999" (3 for "000").
constexpr std::array<qint8, 1000> makeTrailingZeros() {
    std::array<qint8, 1000> t{};
    for (int i = 0; i < 1000; ++i)
        t[size_t(i)] = qint8(i == 0 ? 3 : i % 100 == 0 ? 2 : i % 10 == 0 ? 1 : 0);
    return t;
}
constexpr auto kTrailingZeros = makeTrailingZeros();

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

    // The digits are written whole and the text cut to length, with fixed-size copies rather
    // than a branch per digit: which digits are zeros varies from one value to the next.
    char d[16] = {};
    std::memcpy(d, &kThreeDigits[3 * (digits / 1000)], 3);
    std::memcpy(d + 3, &kThreeDigits[3 * (digits % 1000)], 3);
    const quint32 low = digits % 1000;
    const int count = 6 - kTrailingZeros[low] - (low == 0 ? kTrailingZeros[digits / 1000] : 0);

    char* p = out;
    *p = '-';
    p += bits >> 31;
    if (exponent < -4 || exponent >= 6) {
        p[0] = d[0];
        p[1] = '.';
        std::memcpy(p + 2, d + 1, 8);
        p += count > 1 ? count + 1 : 1;
        const int shown = std::abs(exponent); // a float's decimal exponent has at most two digits
        const char tail[4] = {'e', exponent < 0 ? '-' : '+', char('0' + shown / 10), char('0' + shown % 10)};
        std::memcpy(p, tail, 4);
        return p + 4;
    }
    if (exponent >= 0) {
        const int whole = exponent + 1;
        std::memcpy(p, d, 8);
        p[whole] = '.';
        std::memcpy(p + whole + 1, d + whole, 8);
        return p + (count > whole ? count + 1 : whole);
    }
    const int zeros = -exponent - 1;
    std::memcpy(p, "0.000000", 8);
    std::memcpy(p + 2 + zeros, d, 8);
    return p + 2 + zeros + count;
}

char* writeUInt(char* out, quint32 value) {
    return std::to_chars(out, out + kMaxLength, value).ptr;
}

char* writeInt(char* out, qint32 value) {
    return std::to_chars(out, out + kMaxLength, value).ptr;
}

} // namespace numbertext
