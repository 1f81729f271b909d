// Number text: the formatter, zero trimming, integer powers and measures.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "runtime/zrruntime.h"

namespace {

// The integer part of DBL_MAX, from Python: int(sys.float_info.max).
const char kDblMaxDigits[] =
    "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
    "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
    "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
    "168738177180919299881250404026184124858368";

// Formats x into a buffer of ZR_NUMBER_TEXT_MAX bytes and returns exactly the reported length of
// text. The buffer is filled with '#' first, so a byte inside that length that the formatter
// skipped shows up as '#' in the comparison instead of stale stack data.
std::string Format(zrinstance *instance, double x, int32_t decimals) {
    char buffer[ZR_NUMBER_TEXT_MAX];
    memset(buffer, '#', sizeof buffer);
    int64_t length = ZR_FormatNumber(instance, x, buffer, sizeof buffer, decimals);
    // The result counts written bytes with no terminator, so it must lie between 0 and the
    // capacity passed in.
    EXPECT_GE(length, 0);
    EXPECT_LE(length, static_cast<int64_t>(sizeof buffer));
    return std::string(buffer, static_cast<size_t>(length));
}

// Zeroes the whole instance so that only the two number settings differ between rows. The rows use
// precision -1 as the automatic mode, 0 and positive counts as fixed decimals, and a nonzero comma
// to write ',' instead of '.'.
zrinstance Instance(int64_t precision, uint64_t comma = 0) {
    zrinstance instance;
    memset(&instance, 0, sizeof instance);
    instance.numberPrecision = precision;
    instance.decimalComma = comma;
    return instance;
}

TEST(FormatNumber, Table) {
    zrinstance automatic = Instance(-1);
    zrinstance two = Instance(2);
    zrinstance twoComma = Instance(2, 1);
    zrinstance zero = Instance(0);
    // Only the low 32 bits of the setting count.
    zrinstance twoHigh = Instance(0x100000002ll);
    // Both settings exceed the cap on fixed decimals, so each is held to 47 places: 0.5 shows 46
    // zeros after the 5, and -DBL_MAX shows 47 zeros.
    zrinstance many = Instance(1000);
    zrinstance huge = Instance(100);
    // Each row gives the instance, the value, the decimals argument and the exact text. A null
    // instance leaves only the argument, where -3 means three places followed by the point form
    // (2.5 gives "2.500") and 0 gives a bare trailing point (5.0 gives "5."). With an instance,
    // its setting replaces the argument.
    struct Row {
        zrinstance *instance;
        double x;
        int32_t decimals;
        std::string text;
    } rows[] = {
        {nullptr, 2.5, 14, "2.50000000000000"},
        {nullptr, 5.0, 14, "5.00000000000000"},
        {nullptr, 10.0, 14, "10"},
        {nullptr, 10.5, 14, "10.50000000000000"},
        {nullptr, 0.1, 14, "0.10000000000000"},
        {nullptr, 5.0, 0, "5."},
        {nullptr, 2.5, -3, "2.500"},
        {nullptr, -1.25, -3, "-1.250"},
        {nullptr, 0.0, -3, "0."},
        {nullptr, 99.99999999999999, 14, "100"},
        {nullptr, -0.0, 14, "0.00000000000000"},
        // Every integer digit is written, also beyond 14.
        {nullptr, 1e15, 14, "1000000000000000"},
        {nullptr, 123456789012345.0, 14, "123456789012345"},
        {nullptr, 999999999999999.0, 14, "999999999999999"},
        {nullptr, 1e20, 14, "100000000000000000000"},
        // A fraction just below one carries into the integer part.
        {nullptr, 1234.9999999999995, -3, "1235.000"},
        {&automatic, 1234.9999999999995, 0, "1235."},
        {&automatic, 123456789012.99995, 0, "123456789013."},
        {&automatic, -1234.9999999999995, 0, "-1235."},
        {&automatic, 2.5, 0, "2.5"},
        {&automatic, 2.0, 0, "2."},
        {&automatic, 0.1, 0, "0.1"},
        {&automatic, 1.0 / 3.0, 0, "0.33333333333333"},
        {&automatic, 123.456, 0, "123.456"},
        {&automatic, 1e15 + 0.5, 0, "1000000000000000.5"},
        {&automatic, 1152921504606846976.0, 0, "1152921504606846976."},
        {&automatic, -2.5, 7, "-2.5"}, // the setting replaces the argument
        {&two, 2.5, 0, "2.50"},
        {&two, 2.675, 0, "2.67"}, // cut, not rounded
        {&twoComma, 3.14159, 0, "3,14"},
        {&zero, 2.0, 14, "2."},
        {&twoHigh, 2.5, 0, "2.50"},
        // Fixed decimals stop at 47.
        {&many, 0.5, 0, "0.5" + std::string(46, '0')},
        {nullptr, 0.5, 100, "0.5" + std::string(46, '0')},
        {nullptr, 0.5, INT32_MIN, "0.5" + std::string(46, '0')},
        {&huge, -DBL_MAX, 0, std::string("-") + kDblMaxDigits + "." + std::string(47, '0')},
        // Raw non-finite doubles print as zero.
        {nullptr, HUGE_VAL, 14, "0.00000000000000"},
        {nullptr, -HUGE_VAL, -3, "0."},
        {nullptr, std::nan(""), 14, "0.00000000000000"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.text, Format(row.instance, row.x, row.decimals))
            << row.x << " decimals " << row.decimals;
}

// The full text of -2.5 at 14 decimals is 17 bytes: the sign, one digit, the point and 14 zeros.
// For capacities 0 through 20, exactly min(capacity, 17) of those bytes must come back, so
// capacities 18 to 20 yield the whole text.
TEST(FormatNumber, CapacityCutsTheText) {
    char buffer[32];
    for (int64_t capacity = 0; capacity <= 20; ++capacity) {
        memset(buffer, '#', sizeof buffer);
        int64_t length = ZR_FormatNumber(nullptr, -2.5, buffer, capacity, 14);
        std::string full = "-2.50000000000000";
        int64_t expected = std::min<int64_t>(capacity, full.size());
        EXPECT_EQ(expected, length);
        EXPECT_EQ(full.substr(0, expected), std::string(buffer, length));
        // Starting at the capacity checks that the formatter writes nothing past its limit, not
        // even a terminator.
        for (size_t i = static_cast<size_t>(capacity); i < sizeof buffer; ++i)
            ASSERT_EQ('#', buffer[i]) << "capacity " << capacity;
    }
    // A null buffer or a negative capacity writes nothing and reports length 0.
    EXPECT_EQ(0, ZR_FormatNumber(nullptr, 1.0, nullptr, 10, 2));
    EXPECT_EQ(0, ZR_FormatNumber(nullptr, 1.0, buffer, -1, 2));
}

// In automatic mode decimals of at most 12 significant digits below 1e12
// with at most 14 decimals come out as their shortest text.
TEST(FormatNumber, AutomaticGivesTheShortestText) {
    zrinstance automatic = Instance(-1);
    // A fixed seed gives the same 200000 cases in every run, so a failure can be reproduced.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 200000; ++i) {
        // One to twelve significant digits, so the mantissa stays below 10^12.
        int significant = 1 + static_cast<int>(random() % 12);
        uint64_t limit = 1;
        for (int s = 0; s < significant; ++s)
            limit *= 10;
        uint64_t mantissa = random() % limit;
        // Zero to fourteen decimal places.
        int places = static_cast<int>(random() % 15);
        bool negative = random() % 2 == 1;
        // The shortest text: integer digits, '.', decimals without trailing
        // zeros.
        std::string digits = std::to_string(mantissa);
        // Left-pads so that at least one integer digit remains. For example, mantissa 5 with
        // places 3 becomes "0005", which splits into integer "0" and decimals "005", giving
        // "0.005".
        if (digits.size() <= static_cast<size_t>(places))
            digits.insert(0, places + 1 - digits.size(), '0');
        std::string integer = digits.substr(0, digits.size() - places);
        std::string decimals = digits.substr(digits.size() - places);
        // Mantissa 1200 with places 2 ends as "12.", the same bare-point form the table expects
        // for whole numbers such as 2.0.
        while (!decimals.empty() && decimals.back() == '0')
            decimals.pop_back();
        std::string text = integer + "." + decimals;
        // strtod returns the double nearest the text, and the formatter has to turn that double
        // back into the very same text.
        double x = strtod(text.c_str(), nullptr);
        // Only nonzero values are negated, so every zero case is +0 with the text "0.".
        if (negative && mantissa != 0) {
            x = -x;
            text = "-" + text;
        }
        ASSERT_EQ(text, Format(&automatic, x, 0))
            << "mantissa " << mantissa << " places " << places;
    }
}

// ZR_TrimZeros takes the end and the start of the text and returns the new end. It drops trailing
// '0' bytes, then one trailing '.', and stops there. So "100." keeps its zeros because the point
// ends the run, while "000" and "." trim to nothing, since it never goes below the start.
TEST(TrimZeros, StopsAtTheSeparatorAndTheStart) {
    struct Row {
        const char *text;
        const char *trimmed;
    } rows[] = {
        {"10.500", "10.5"}, {"2.", "2"}, {"0.000", "0"}, {"-0.", "-0"},    {"100.", "100"},
        {"000", ""},        {".", ""},   {"", ""},       {"1.05", "1.05"},
    };
    for (const Row &row : rows) {
        char text[16];
        strcpy(text, row.text);
        char *end = ZR_TrimZeros(text + strlen(text), text);
        ASSERT_GE(end, text);
        EXPECT_EQ(std::string(row.trimmed), std::string(text, end)) << row.text;
    }
}

// A negative exponent gives a reciprocal, as 2^-2 gives 0.25. INT32_MIN has no positive int32
// counterpart, yet it still gives 1 for base 1 and underflows to 0 for base 2. 10^400 overflows to
// infinity. Exact equality is required throughout.
TEST(PowI, SquaringByBits) {
    struct Row {
        double x;
        int32_t n;
        double expected;
    } rows[] = {
        {2.0, 10, 1024.0},
        {2.0, -2, 0.25},
        {10.0, 0, 1.0},
        {-2.0, 3, -8.0},
        {0.5, -3, 8.0},
        {10.0, 22, 1e22},
        {10.0, -3, 1.0 / 1000.0},
        {1.0, INT32_MIN, 1.0},
        {2.0, INT32_MIN, 0.0},
        {10.0, 400, HUGE_VAL},
        {2.0, 1023, std::ldexp(1.0, 1023)},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.expected, ZR_PowI(row.x, row.n)) << row.x << "^" << row.n;
    // The unsigned form reads the same bits as signed.
    EXPECT_EQ(1.0 / 1000.0, ZR_PowIU(10.0, 0xFFFFFFFDu));
    // Bit patterns below 2^31 read the same as signed and unsigned, so this is plain 10^5.
    EXPECT_EQ(1e5, ZR_PowIU(10.0, 5u));
}

// Zeroes every field and sets the scale to 1, so lengths and percentages pass through unscaled
// unless a row sets another scale.
zrmeasure Measure() {
    zrmeasure m;
    memset(&m, 0, sizeof m);
    m.scale = 1.0;
    return m;
}

// The measure text is terminated. strnlen over the '#'-filled buffer checks that the '\0' sits
// exactly at the returned length.
std::string MeasureText(const zrmeasure &m, uint8_t forceZero) {
    char buffer[ZR_MEASURE_TEXT_MAX];
    memset(buffer, '#', sizeof buffer);
    int64_t length = ZR_MeasureFormat(&m, buffer, forceZero);
    EXPECT_EQ(static_cast<size_t>(length), strnlen(buffer, sizeof buffer));
    return std::string(buffer, static_cast<size_t>(length));
}

// From the rows: the length comes first, then the percentage (fraction times 100 with "pct").
// Positive pixels lead, while negative pixels come last. Lengths are inches unless metric gives
// millimetres (1 gives 25.4mm) or points gives points (1 gives 72pt), and metric wins over points.
// The scale multiplies the length and the percentage but not the pixels. Pixels are cut to three
// decimals.
TEST(MeasureFormat, Parts) {
    struct Row {
        bool hasPixels;
        double pixels;
        bool hasLength;
        double length;
        uint8_t metric;
        uint8_t points;
        bool hasPercent;
        double percent;
        double scale;
        uint8_t forceZero;
        const char *text;
    } rows[] = {
        {true, 10, true, 2, 0, 0, false, 0, 1, 0, "10+2in"},
        {true, -5, true, 2, 0, 0, false, 0, 1, 0, "2in-5"},
        {false, 0, false, 0, 0, 0, true, 0.5, 1, 0, "50pct"},
        {true, -5, false, 0, 0, 0, false, 0, 1, 0, "-5"},
        {true, -5, false, 0, 0, 0, true, 0.5, 1, 0, "50pct-5"},
        {true, 10, false, 0, 0, 0, true, -0.25, 1, 0, "10-25pct"},
        {true, 10, true, -1.5, 0, 0, false, 0, 1, 0, "10-1.5in"},
        {true, 1.2345, false, 0, 0, 0, false, 0, 1, 0, "1.234"}, // three decimals, cut
        {false, 0, true, 1, 1, 0, false, 0, 1, 0, "25.4mm"},
        {false, 0, true, 1, 0, 1, false, 0, 1, 0, "72pt"},
        {false, 0, true, 1, 1, 1, false, 0, 1, 0, "25.4mm"}, // metric wins
        {false, 0, true, 2, 0, 0, true, 0.1, 2, 0, "4in+20pct"},
        {true, 3, true, 1, 0, 0, false, 0, 0.5, 0, "3+0.5in"}, // pixels not scaled
        // Zero parts are written only when forced, and only the first.
        {true, 0, true, 0, 0, 0, true, 0, 1, 0, ""},
        {true, 0, true, 0, 0, 0, true, 0, 1, 1, "0"},
        {false, 0, true, 0, 0, 0, true, 0, 1, 1, "0in"},
        {false, 0, false, 0, 0, 0, true, 0, 1, 1, "0pct"},
        {true, 0, true, 2, 0, 0, false, 0, 1, 0, "2in"},
        {false, 7, false, 3, 0, 0, false, 0.5, 1, 1, ""},
    };
    for (const Row &row : rows) {
        zrmeasure m = Measure();
        m.hasPixels = row.hasPixels;
        m.pixels = row.pixels;
        m.hasLength = row.hasLength;
        m.length = row.length;
        m.metric = row.metric;
        m.points = row.points;
        m.hasPercent = row.hasPercent;
        m.percent = row.percent;
        m.scale = row.scale;
        EXPECT_EQ(row.text, MeasureText(m, row.forceZero)) << row.text;
    }
}

// All three parts at their largest magnitude must fit the buffer. With 309 integer digits each,
// the text is the length digits plus "in", a '+', the percentage digits plus "pct", then '-' and
// the pixel digits: 309+2+1+309+3+1+309 = 934 bytes.
TEST(MeasureFormat, LargestPartsFitTheBuffer) {
    zrmeasure m = Measure();
    m.hasPixels = m.hasLength = m.hasPercent = 1;
    m.pixels = -DBL_MAX;
    m.length = DBL_MAX;
    m.percent = 1e306; // times 100 is 1e308 exactly
    std::string text = MeasureText(m, 0);
    // 309 digits per number: length, '+' and percentage, then the pixels.
    EXPECT_EQ(309u + 2 + 1 + 309 + 3 + 1 + 309, text.size());
    // The length part leads, and the negative pixels close the text.
    EXPECT_EQ(std::string(kDblMaxDigits) + "in", text.substr(0, 311));
    EXPECT_EQ(std::string("-") + kDblMaxDigits, text.substr(text.size() - 310));
    // A null measure returns 0 but still writes a terminator over the 'x'.
    char buffer[8] = "x";
    EXPECT_EQ(0, ZR_MeasureFormat(nullptr, buffer, 1));
    EXPECT_EQ('\0', buffer[0]);
}

} // namespace
