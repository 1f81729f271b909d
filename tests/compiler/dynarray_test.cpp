/*
 * Tests the growable byte array: its starting state, how capacity follows size, zero fill on
 * growth, range inserts and appends with clamped positions and counts, and the exception thrown
 * when growth fails. Each test builds its own arrays, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compiler/dynarray.h"

// Reads exactly Size() bytes from the data. A null data pointer, as on an empty array, is turned
// into an empty literal so the string constructor is never handed null.
static std::string Text(const DynamicArray<char> &a) {
    return std::string(a.Data() == nullptr ? "" : a.Data(), static_cast<size_t>(a.Size()));
}

TEST(DynamicArray, StartsEmptyWithDefaults) {
    DynamicArray<char> a;
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(a.Size(), 0);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.growBy, 2048);
    EXPECT_EQ(a.kind, 1u);
    DynamicArray<char> small(10);
    EXPECT_EQ(small.growBy, 64);
}

TEST(DynamicArray, CapacityFollowsSizePlusGrowBy) {
    struct Step {
        int64_t newSize;
        int64_t capacity;
    };
    // Grows to size + 2048 when outgrown; shrinks when over 4096 lie unused.
    const Step steps[] = {
        {1, 2049},    {2049, 2049}, {2050, 4098}, {5000, 7048}, {2952, 7048},
        {2951, 4999}, {10, 2058},   {0, 0},       {-5, 0},      {3, 2051},
    };
    // Each step runs on the same array. For example, 2050 outgrows the capacity of 2049, so
    // capacity becomes 2050 + 2048 = 4098. At 2952, 7048 - 2952 = 4096 bytes lie unused, which is
    // not over 4096, so capacity is kept. At 2951, 4097 lie unused, so capacity shrinks to 4999.
    // Sizes of 0 and -5 both release the storage.
    DynamicArray<char> a;
    for (const Step &s : steps) {
        a.SetSize(s.newSize);
        EXPECT_EQ(a.Size(), s.newSize < 0 ? 0 : s.newSize) << s.newSize;
        EXPECT_EQ(a.capacity, s.capacity) << s.newSize;
        EXPECT_EQ(a.Data() == nullptr, s.capacity == 0) << s.newSize;
    }
}

TEST(DynamicArray, GrowthReadsZero) {
    DynamicArray<char> a;
    a.PushBack('x');
    // Growing from 1 to 100 must keep the first byte and expose 99 zero bytes behind it.
    a.SetSize(100);
    EXPECT_EQ(a.Data()[0], 'x');
    for (int i = 1; i < 100; i++) {
        ASSERT_EQ(a.Data()[i], 0) << i;
    }
}

TEST(DynamicArray, InsertRangeTable) {
    struct Case {
        const char *start;
        const char *source;
        int64_t position;
        int64_t from;
        int64_t count;
        const char *expected;
    };
    const Case cases[] = {
        {"abcd", "XYZ", 2, 0, 3, "abXYZcd"}, {"abcd", "XYZ", 0, 1, 2, "YZabcd"},
        {"abcd", "XYZ", -7, 0, 1, "Xabcd"},  // negative position counts as 0
        {"abcd", "XYZ", 99, 0, 2, "abcdXY"}, // beyond the end: at the end
        {"abcd", "XYZ", 4, 0, 3, "abcdXYZ"}, {"abcd", "XYZ", 1, 0, 0, "abcd"},
        {"abcd", "XYZ", 1, 0, -3, "abcd"}, // a negative count inserts nothing
        {"", "XYZ", 0, 0, 3, "XYZ"},
    };
    for (const Case &c : cases) {
        // A fresh array for each case, so one case's insert cannot shift the next case's
        // positions.
        DynamicArray<char> a;
        a.Assign(c.start, static_cast<int64_t>(strlen(c.start)));
        a.InsertRange(c.source, c.position, c.from, c.count);
        EXPECT_EQ(Text(a), c.expected) << c.start << " @" << c.position << " n" << c.count;
    }
}

TEST(DynamicArray, AppendAssignOpenGapPushBack) {
    DynamicArray<char> a;
    a.AppendRange("hello world", 6, 5);
    EXPECT_EQ(Text(a), "world");
    a.InsertBytes("<>", 0, 1);
    EXPECT_EQ(Text(a), "<world");
    // Opens two bytes at position 1, so size goes from 6 to 8 and "world" moves from offset 1 to
    // offset 3. A width of zero or less changes nothing.
    a.OpenGap(1, 2);
    EXPECT_EQ(a.Size(), 8);
    EXPECT_EQ(std::string(a.Data() + 3, 5), "world");
    a.OpenGap(3, 0);
    a.OpenGap(3, -1);
    EXPECT_EQ(a.Size(), 8);
    a.PushBack('!');
    EXPECT_EQ(a.Data()[8], '!');
    a.Assign("xy", 2);
    EXPECT_EQ(Text(a), "xy");
    // Assigning zero bytes releases the storage, as SetSize(0) does above.
    a.Assign("", 0);
    EXPECT_EQ(a.Size(), 0);
    EXPECT_EQ(a.Data(), nullptr);
}

TEST(DynamicArray, LargeAppendsKeepContent) {
    DynamicArray<char> a;
    std::string expected;
    for (int i = 0; i < 3000; i++) {
        char c = static_cast<char>('a' + i % 26);
        a.PushBack(c);
        expected.push_back(c);
    }
    std::string block(10000, 'Q');
    a.AppendRange(block.c_str(), 0, static_cast<int64_t>(block.size()));
    expected += block;
    EXPECT_EQ(Text(a), expected);
    // 3000 pushes plus a 10000-byte append give a size of 13000, so capacity is expected at 15048.
    EXPECT_EQ(a.capacity, a.Size() + 2048);
}

TEST(DynamicArray, FailedGrowthThrows) {
    DynamicArray<char> a;
    a.Assign("abc", 3);
    // Growth to 2^33 bytes is expected to throw. After that the array must still hold size within
    // capacity, clear to zero and be destroyed without fault.
    EXPECT_THROW(a.SetSize(INT64_C(1) << 33), DynamicArray<char>::exception);
    // Still usable and destructible afterwards.
    EXPECT_LE(a.Size(), a.capacity);
    a.Clear();
    EXPECT_EQ(a.Size(), 0);
}
