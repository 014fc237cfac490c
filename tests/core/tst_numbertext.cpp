/*
 * Checks numbertext's float and integer writers against exact expected strings and against
 * printf's "%g" in the "C" locale. Fixed rows cover rounding, the switch to scientific notation,
 * signed zero, the limits of float, infinities and NaN. Sweeps over about a million bit patterns
 * and several million chosen values compare every result with snprintf. Each sweep reports the
 * first mismatch and the total count, so one failure names a value to reproduce.
 */
#include "core/numbertext.h"

#include <QtTest>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// writeFloat returns a pointer past the last character written, and no terminator is assumed. The
// difference from the buffer start is the text length, within kMaxLength.
QByteArray written(float value) {
    char buffer[numbertext::kMaxLength];
    return QByteArray(buffer, int(numbertext::writeFloat(buffer, value) - buffer));
}

// snprintf returns the character count without the terminator. 64 bytes leaves room for any "%g"
// float text.
QByteArray printfG(float value) {
    char buffer[64];
    return QByteArray(buffer, std::snprintf(buffer, sizeof buffer, "%g", double(value)));
}

// memcpy turns a raw bit pattern into a float without breaking aliasing rules, so any pattern can
// be tested, NaNs with payloads included.
float fromBits(quint32 bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

class TestNumberText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void floats_data();
    void floats();
    void floatsMatchPrintf_data();
    void floatsMatchPrintf();
    void integers();
};

// printf is the reference, in the "C" locale whatever the environment says.
void TestNumberText::initTestCase() {
    // Other locales can print a decimal comma, and then the sweeps would compare against different
    // text.
    std::setlocale(LC_NUMERIC, "C");
}

void TestNumberText::floats_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QByteArray>("text");
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("half") << 0.5f << QByteArray("0.5");
    // "%g" keeps six significant digits: 12.345678 rounds to 12.3457.
    QTest::newRow("six digits") << 12.345678f << QByteArray("12.3457");
    // Scientific notation starts when the decimal exponent reaches 6. 1234567 has exponent 6 and
    // becomes 1.23457e+06.
    QTest::newRow("scientific above 1e6") << 1234567.0f << QByteArray("1.23457e+06");
    // An exponent of -4 still prints in fixed form. From -5 on, "%g" switches to scientific, as
    // the next row shows.
    QTest::newRow("fixed at 1e-4") << 0.0001f << QByteArray("0.0001");
    QTest::newRow("scientific below 1e-4") << 0.00001f << QByteArray("1e-05");
    QTest::newRow("zero") << 0.0f << QByteArray("0");
    QTest::newRow("negative zero") << -0.0f << QByteArray("-0");
    QTest::newRow("negative") << -9.80665f << QByteArray("-9.80665");
    // 123456.5 is exact in float and lies exactly halfway at six digits, so ties round to the even
    // digit: down to 123456 here, up to 123458 in the next row.
    QTest::newRow("tie to even, down") << 123456.5f << QByteArray("123456");
    QTest::newRow("tie to even, up") << 123457.5f << QByteArray("123458");
    // Rounding carries 999999.5 up to 1000000, which raises the exponent to 6, so the result
    // switches to scientific form.
    QTest::newRow("rounds up to a new power of ten") << 999999.5f << QByteArray("1e+06");
    QTest::newRow("largest") << std::numeric_limits<float>::max() << QByteArray("3.40282e+38");
    QTest::newRow("smallest normal") << std::numeric_limits<float>::min() << QByteArray("1.17549e-38");
    QTest::newRow("smallest subnormal")
        << std::numeric_limits<float>::denorm_min() << QByteArray("1.4013e-45");
    QTest::newRow("infinity") << inf << QByteArray("inf");
    QTest::newRow("minus infinity") << -inf << QByteArray("-inf");
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << QByteArray("nan");
}

void TestNumberText::floats() {
    QFETCH(float, value);
    // QTEST fetches the "text" column and compares it with the writer's output for this row.
    QTEST(written(value), "text");
}

void TestNumberText::floatsMatchPrintf_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("bit patterns across the whole range") << 0;
    QTest::newRow("six-digit midpoints") << 1;
    QTest::newRow("seven-digit integers ending in 5") << 2;
    QTest::newRow("short decimals") << 3;
}

void TestNumberText::floatsMatchPrintf() {
    QFETCH(int, kind);
    int mismatches = 0;
    QByteArray first;
    auto check = [&](float value) {
        const QByteArray ours = written(value), reference = printfG(value);
        // Every mismatch is counted, but only the first one is kept as text, with its value
        // printed to 12 digits so it can be traced.
        if (ours != reference && mismatches++ == 0)
            first = QByteArray::number(double(value), 'g', 12) + ": " + ours + " vs " + reference;
    };
    switch (kind) {
    case 0:
        // A stride of 4093 over all 2^32 patterns gives about a million samples spread over both
        // signs, subnormals, normals, infinities and NaNs.
        for (quint64 bits = 0; bits < (quint64(1) << 32); bits += 4093)
            check(fromBits(quint32(bits)));
        break;
    case 1:
        for (int i = 100000; i < 1000000; ++i)
            check(float(i) + 0.5f), check(-(float(i) + 0.5f) / 1024.0f);
        break;
    case 2:
        // Integers below 2^24 are exact in float. Stepping by 10 from 1000005 keeps the last digit
        // at 5, which for seven-digit values is exactly half of the sixth digit.
        for (int i = 1000005; i < (1 << 24); i += 10)
            check(float(i));
        break;
    default:
        for (int i = -200000; i <= 200000; ++i)
            for (float scale : {1.0f, 10.0f, 1000.0f, 100000.0f})
                check(float(i) / scale);
        break;
    }
    QVERIFY2(mismatches == 0, first.constData());
}

void TestNumberText::integers() {
    char buffer[numbertext::kMaxLength];
    QCOMPARE(QByteArray(buffer, int(numbertext::writeUInt(buffer, 4294967295u) - buffer)),
             QByteArray("4294967295"));
    QCOMPARE(QByteArray(buffer, int(numbertext::writeUInt(buffer, 0) - buffer)), QByteArray("0"));
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int. This is the
    // smallest int32.
    QCOMPARE(QByteArray(buffer, int(numbertext::writeInt(buffer, -2147483647 - 1) - buffer)),
             QByteArray("-2147483648"));
}

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
