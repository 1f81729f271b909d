// Widening Windows-1252 text to UTF-16.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32.h"

namespace {

// Generated once with Python 3: ord(bytes([b]).decode("cp1252")) for
// b = 0x80..0x9F; the five bytes the codec rejects keep their value.
const WCHAR kExpectedHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// All 256 bytes are converted in one call, one UTF-16 unit each. The sentinel at units[256] shows
// that nothing is written past the given length of 256.
TEST(Widen, EveryByteOneUnit) {
    char bytes[256];
    for (int b = 0; b < 256; ++b)
        bytes[b] = static_cast<char>(b);
    WCHAR units[257];
    units[256] = 0xBEEF;
    EXPECT_EQ(256, MultiByteToWideChar(CP_ACP, 0, bytes, 256, units, 256));
    for (int b = 0; b < 256; ++b) {
        // Bytes 0x80 to 0x9F are looked up at index b - 0x80, so 0x9F reads index 0x1F. Every
        // other byte keeps its value; for example 0xE9 becomes 0x00E9.
        WCHAR expected = b >= 0x80 && b < 0xA0 ? kExpectedHigh[b - 0x80] : static_cast<WCHAR>(b);
        EXPECT_EQ(expected, units[b]) << "byte " << b;
    }
    EXPECT_EQ(0xBEEF, units[256]);
    // The explicit code page number reads the same table.
    WCHAR euro = 0;
    EXPECT_EQ(1, MultiByteToWideChar(1252, 0, "\x80", 1, &euro, 1));
    EXPECT_EQ(0x20AC, euro);
}

TEST(Widen, LengthForms) {
    WCHAR units[8];
    memset(units, 0xFF, sizeof units);
    // -1 takes the zero byte too.
    EXPECT_EQ(3, MultiByteToWideChar(CP_ACP, 0, "a\xE9", -1, units, 8));
    EXPECT_EQ(L'a', units[0]);
    EXPECT_EQ(0xE9, units[1]);
    EXPECT_EQ(0, units[2]);
    EXPECT_EQ(0xFFFF, units[3]);
    // A zero destination length asks for the count and writes nothing.
    memset(units, 0xFF, sizeof units);
    // A 5-byte source gives a count of 5, the number of units the output would need.
    EXPECT_EQ(5, MultiByteToWideChar(CP_ACP, 0, "hello", 5, units, 0));
    EXPECT_EQ(0xFFFF, units[0]);
}

// Rows: zero source length, null source, a length below -1, code page 65001, flag 1, and 5 units
// into room for 4. Each must return 0 and set its error. The shared buffer must keep its 0xFFFF
// fill, so even the too-small row writes no partial output.
TEST(Widen, Failures) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP()
            << "the layer converts the ANSI code page alone and takes no flags; Windows also takes "
               "code page 65001 and MB_PRECOMPOSED, and Wine reads a length below -1 as -1";
    WCHAR units[4];
    memset(units, 0xFF, sizeof units);
    struct Row {
        UINT codePage;
        DWORD flags;
        const char *src;
        int srcLength;
        int dstLength;
        DWORD error;
    } rows[] = {
        {CP_ACP, 0, "abc", 0, 4, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0, nullptr, 3, 4, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0, "abc", -2, 4, ERROR_INVALID_PARAMETER},
        {65001, 0, "abc", 3, 4, ERROR_INVALID_PARAMETER},
        {CP_ACP, 1, "abc", 3, 4, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0, "abcde", 5, 4, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Row &row : rows) {
        // Clearing the error first means the check sees only what this call set.
        SetLastError(0);
        EXPECT_EQ(0, MultiByteToWideChar(row.codePage, row.flags, row.src, row.srcLength, units,
                                         row.dstLength));
        EXPECT_EQ(row.error, GetLastError()) << row.codePage << " " << row.srcLength;
    }
    for (WCHAR u : units)
        EXPECT_EQ(0xFFFF, u);
}

} // namespace
