// Reading numbers from text, the canonical literal classes and the looser
// looks-like-a-number test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "runtime/zrruntime.h"

namespace {

// Wraps the reader with an explicit byte count taken from the string, so each row is read by
// length and never by a terminator; 306 relies on that to read only part of a text.
double ToDouble(const std::string &text) {
    return ZR_TextToDouble(text.data(), text.size());
}
int64_t ToInt(const std::string &text) {
    return ZR_TextToInt(text.data(), text.size());
}
// Per the table below, the result is 1 for a plain decimal integer, -1 for a decimal with a '.', 2
// for a hex literal, and 0 for anything else.
int Classify(const std::string &text) {
    return ZR_ClassifyNumberText(text.data(), text.size());
}

TEST(TextToDouble, Table) {
    struct Row {
        std::string text;
        double value;
    } rows[] = {
        {"  -12.5", -12.5},
        {"1.5e3", 1500.0},
        {"1.5e1", 15.0},
        {"1e3", 1.0}, // no exponent without a '.'
        {"0x10", 16.0},
        {"abc", 0.0},
        {"1.5e-3", 0.0015},
        {"-0x10", -16.0},
        {"0x", 0.0},
        {"0X1f", 31.0},
        {"0xFFFFFFFFFFFFFFFF", -1.0}, // through the integer reader
        {"\r\n\t 7", 7.0},
        {"-.5", -0.5},
        {"5.e2", 500.0},
        {"1.5E2", 150.0},
        {"1.5e", 1.5},
        {"1.5e+3", 1.5},
        {"2.5e0", 2.5},
        {"12.5x7", 12.5},
        {"- 5", 0.0},
        {"", 0.0},
        // The exponent saturates; zero is never scaled.
        {"1.5e99999999999", HUGE_VAL},
        {"1.5e-99999999999", 0.0},
        {"-1.5e400", -HUGE_VAL},
        {"0.0e5000", 0.0},
        {"0.e-5000", 0.0},
        {"1." + std::string(400, '0') + "1", 1.0},
        {std::string(400, '9') + ".0e-400", HUGE_VAL},
    };
    // Each row must match exactly, not approximately. The rows whose exponent saturates must come
    // out as HUGE_VAL or 0.0, and no row may yield NaN.
    for (const Row &row : rows) {
        double v = ToDouble(row.text);
        EXPECT_EQ(row.value, v) << row.text.substr(0, 40);
        EXPECT_FALSE(std::isnan(v)) << row.text.substr(0, 40);
    }
    EXPECT_EQ(12.0, ZR_TextToDouble("12.5", 2)); // the length limits reading
    // A null text and a negative length both give 0.0 without reading.
    EXPECT_EQ(0.0, ZR_TextToDouble(nullptr, 5));
    EXPECT_EQ(0.0, ZR_TextToDouble("5", -1));
    // Fraction digits past a denominator of 1e300 are consumed, not added.
    std::string ninths = "0." + std::string(400, '1');
    EXPECT_NEAR(1.0 / 9.0, ToDouble(ninths), 1e-16);
    // An exponent placed after those skipped digits must still be read. Here it scales the value
    // by exactly 100.
    EXPECT_EQ(ToDouble(ninths + "e2"), ToDouble(ninths) * 100);
}

// Plain decimals of at most 15 significant digits read within one unit in
// the last place of the correctly rounded value.
TEST(TextToDouble, PlainDecimalsMatchStrtod) {
    // The fixed seed makes all 300000 cases repeat the same way on every run.
    std::mt19937_64 random(77);
    for (int i = 0; i < 300000; ++i) {
        int significant = 1 + static_cast<int>(random() % 15);
        std::string digits;
        for (int s = 0; s < significant; ++s)
            digits += static_cast<char>('0' + random() % 10);
        // The point lands in 0..significant+5. When it falls inside the digits, the '.' is
        // inserted there, so 0 gives a leading '.' and significant gives a trailing one. Otherwise
        // zeros are padded after the '.', e.g. digits "123" with point 5 become ".00123".
        int point = static_cast<int>(random() % (significant + 6));
        std::string text;
        if (point <= significant)
            text = digits.substr(0, point) + "." + digits.substr(point);
        else
            text = "." + std::string(point - significant, '0') + digits;
        if (random() % 2)
            text = "-" + text;
        // strtod supplies the correctly rounded value. The bound below is the gap from it to the
        // next larger double.
        double expected = strtod(text.c_str(), nullptr);
        double v = ToDouble(text);
        ASSERT_LE(std::fabs(v - expected), std::fabs(std::nextafter(expected, HUGE_VAL) - expected))
            << text;
    }
}

TEST(TextToInt, Table) {
    struct Row {
        std::string text;
        int64_t value;
    } rows[] = {
        {"#ff", 255},
        {"-0x10", -16},
        {"0x", 0},
        {"12ab", 12},
        {"-#FF", 0}, // '#' takes no sign
        {"18446744073709551615", -1},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", INT64_MIN},
        {" \t7", 7},
        {"\r\n-42x", -42},
        {"#", 0},
        {"#g", 0},
        {"0X1f", 31},
        {"0xg", 0},
        {"-", 0},
        {"--5", 0},
        {"", 0},
        {"0x8000000000000000", INT64_MIN},
        {"-0x1", -1},
        {"#1234567890abcdef1", 0x234567890ABCDEF1ll},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.value, ToInt(row.text)) << row.text;
    // Length 2 reads only "12". "#f" cut to one byte is a bare '#' with no digits, so it reads as
    // 0.
    EXPECT_EQ(12, ZR_TextToInt("123", 2));
    EXPECT_EQ(0, ZR_TextToInt("#f", 1));
    EXPECT_EQ(0, ZR_TextToInt(nullptr, 3));
}

// The value modulo 2^64, worked out independently: strtoull reads chunks
// short enough not to overflow, and the chunks are joined modulo 2^64; a hex
// number modulo 2^64 is its last 16 digits.
uint64_t DecimalReference(const std::string &digits) {
    // Each chunk has at most 9 digits, so strtoull never overflows. Multiplying v by 10^chunk
    // length and adding wraps modulo 2^64 in unsigned arithmetic. For example, "12345678901"
    // splits into "123456789" and "01", giving 123456789 * 100 + 1.
    uint64_t v = 0;
    for (size_t at = 0; at < digits.size(); at += 9) {
        std::string chunk = digits.substr(at, 9);
        uint64_t scale = 1;
        for (size_t i = 0; i < chunk.size(); ++i)
            scale *= 10;
        v = v * scale + strtoull(chunk.c_str(), nullptr, 10);
    }
    return v;
}

TEST(TextToInt, WrapsModulo64Bits) {
    std::mt19937_64 random(5);
    const char hexDigits[] = "0123456789abcdefABCDEF";
    for (int i = 0; i < 100000; ++i) {
        // Lengths run up to 45, so many cases exceed 20 decimal or 16 hex digits and must wrap.
        int length = 1 + static_cast<int>(random() % 45);
        bool negative = random() % 2 == 1;
        std::string digits;
        uint64_t expected;
        std::string text;
        // The three cases build a decimal number, a "0x" hex number, or a '#' hex number.
        // hexDigits mixes both letter cases across its 22 characters.
        switch (random() % 3) {
        case 0:
            for (int d = 0; d < length; ++d)
                digits += static_cast<char>('0' + random() % 10);
            expected = DecimalReference(digits);
            text = digits;
            break;
        case 1:
            for (int d = 0; d < length; ++d)
                digits += hexDigits[random() % 22];
            expected = strtoull(digits.substr(digits.size() > 16 ? digits.size() - 16 : 0).c_str(),
                                nullptr, 16);
            text = "0x" + digits;
            break;
        default:
            for (int d = 0; d < length; ++d)
                digits += hexDigits[random() % 22];
            expected = strtoull(digits.substr(digits.size() > 16 ? digits.size() - 16 : 0).c_str(),
                                nullptr, 16);
            text = "#" + digits;
            // '#' takes no sign, as the "-#FF" row of the table shows, so this form is never
            // negated.
            negative = false;
            break;
        }
        if (negative) {
            text = "-" + text;
            // Unsigned negation gives the two's-complement value that the signed comparison below
            // expects.
            expected = 0 - expected;
        }
        // The trailing 'z' is not a hex digit. Appending it checks that reading stops at the first
        // non-digit.
        ASSERT_EQ(static_cast<int64_t>(expected), ToInt(text + "z")) << text;
    }
}

TEST(HexDigits, AllBytes) {
    // Starting at -1 covers an out-of-range value as well as every byte 0..255.
    for (int ch = -1; ch < 256; ++ch) {
        int expected = -1;
        if (ch >= '0' && ch <= '9')
            expected = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            expected = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            expected = ch - 'A' + 10;
        EXPECT_EQ(expected >= 0, ZR_IsHexDigit(ch)) << ch;
        // Bytes that are not hex digits must have the value 0.
        EXPECT_EQ(expected >= 0 ? expected : 0, ZR_HexDigitValue(ch)) << ch;
    }
}

TEST(ClassifyNumberText, Table) {
    struct Row {
        std::string text;
        int kind;
    } rows[] = {
        {"12", 1},
        {"-7", 1},
        {"0", 1},
        {"-0", 1},
        {"1.5", -1},
        {"5.", -1},
        {".5", -1},
        {"0.", -1},
        {"-0.", -1},
        {"10.", -1},
        {"-.5", -1},
        {"#FF", 2},
        {"0x1F", 2},
        {"-0x1F", 2},
        {"#0", 2},
        {"007", 0},
        {"0.5", 0},
        {"1.0", 0},
        {"1.50", 0},
        {"1e3", 0},
        {"", 0},
        {"-", 0},
        {"+5", 0},
        {"1,5", 0},
        {"00", 0},
        {".", 0},
        {"-.", 0},
        {"1.5.", 0},
        {"1..5", 0},
        {"0x", 0},
        {"0x1G", 0},
        {"#FFG", 0},
        {"#", 0},
        {"-#FF", 0},
        {" 12", 0},
        {"12 ", 0},
        {std::string(20, '9'), 1},
        {"-" + std::string(19, '9'), 1},
        {std::string(21, '9'), 0},
        {"-" + std::string(20, '9'), 0},
        {std::string(19, '1') + ".", -1},
    };
    // The digit-count rows set the integer limit: 20 nines classify as 1 but 21 as 0. With a sign,
    // 19 nines pass and 20 fail.
    for (const Row &row : rows)
        EXPECT_EQ(row.kind, Classify(row.text)) << row.text;
    // A length of 2 sees only "12", so the result is 1 rather than 0.
    EXPECT_EQ(1, ZR_ClassifyNumberText("12.0", 2));
    EXPECT_EQ(0, ZR_ClassifyNumberText(nullptr, 2));
}

// integerOrHex accepts integer and hex forms, and fraction accepts forms with a '.'. In the rows,
// "12" passes only with the first flag and "1.5" only with the second. Surrounding whitespace is
// accepted, but trailing text such as " x" is not. "12e3" fails even with both flags set.
TEST(IsNumberBytes, Table) {
    struct Row {
        std::string text;
        uint8_t integerOrHex;
        uint8_t fraction;
        bool number;
    } rows[] = {
        {"12", 1, 0, true},
        {"12", 0, 1, false},
        {"1.5", 0, 1, true},
        {"1.5", 1, 0, false},
        {"1.5e10", 0, 1, true},
        {"1.5e1000", 0, 1, false},
        {"0xZZ", 1, 0, true}, // letters count in hex mode
        {"0xZZ", 0, 1, false},
        {std::string(20, '1'), 1, 1, false},
        {std::string(19, '1'), 1, 0, true},
        {".", 0, 1, false},
        {std::string(19, '1') + ".", 0, 1, true}, // the '.' is not counted
        {std::string(10, '1') + "." + std::string(10, '1'), 0, 1, false},
        {"  -12\t ", 1, 0, true},
        {"12 x", 1, 0, false},
        {"1.5e-10 ", 0, 1, true},
        {"1.5E999", 0, 1, true},
        {"1.5e", 0, 1, false},
        {"1.5e-", 0, 1, false},
        {"1.5e1x", 0, 1, false},
        {"12e3", 1, 1, false},
        {"#FF", 1, 0, true},
        {"#FF", 0, 1, false},
        {"0x#FF", 1, 0, true},
        {"1.2.3", 0, 1, false},
        {"", 1, 1, false},
        {"-", 1, 1, false},
        {"--1", 1, 1, false},
        {"abc", 1, 1, false},
        {"1.5", 1, 1, true},
        {"12", 1, 1, true},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.number, ZR_IsNumberBytes(row.text.c_str(), row.integerOrHex, row.fraction))
            << '"' << row.text << "\" " << int(row.integerOrHex) << int(row.fraction);
    // A null text is never a number.
    EXPECT_FALSE(ZR_IsNumberBytes(nullptr, 1, 1));
}

} // namespace
