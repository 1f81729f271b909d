// The program's player hooks: with no player around, each takes its neutral
// path; the two process-ending calls exit with 3 and one line.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/zrruntime.h"

namespace {

// A store for the hooks that count references.
struct HooksTest : ::testing::Test {
    // Each test of this fixture gets its own item store, freed afterwards, so reference and live
    // counts start the same in every test.
    void SetUp() override { ZR_ItemsInit(0); }
    void TearDown() override { ZR_ItemsFree(); }
};

// The zero value is the plain integer 0, and it is a different value from the null handle.
TEST(Hooks, ZeroValueIsTheIntegerZero) {
    EXPECT_EQ(ZR_ZeroValue(), 0u);
    EXPECT_NE(ZR_ZeroValue(), ZR_NULL_HANDLE);
}

TEST(Hooks, IndexedColourIsAllZero) {
    zrcolor record;
    // Every byte starts at 0xFF, so the loop below passes only if the stub cleared each of the 40
    // bytes. The stub hands back the record it was given, and null for null.
    memset(&record, 0xFF, sizeof record);
    EXPECT_EQ(StubIndexedColor(&record, 7), &record);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&record);
    for (size_t i = 0; i < sizeof record; i++)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(sizeof record, 40u);
    EXPECT_EQ(StubIndexedColor(nullptr, 7), nullptr);
}

TEST_F(HooksTest, ResolveVarNameAddsAReferenceToLiveItems) {
    zrvalue a = ZR_ItemAddCString("a", 0);
    EXPECT_EQ(StubResolveVarName(nullptr, a), a);
    // The item number sits above bit 32 of the value, masked by ZR_ITEM_NUMBER_MAX. After one
    // resolve of a live item, its count reads 2.
    EXPECT_EQ(ZR_Items.table[(a >> 32) & ZR_ITEM_NUMBER_MAX].refCount, 2u);

    zrvalue dead = ZR_ItemAddCString("dead", 0);
    ZR_ItemRelease(dead);
    // An integer, the null handle and a released item each come back unchanged, and the live count
    // stays put: no reference is added and nothing comes back to life.
    uint32_t live = ZR_Items.liveCount;
    for (zrvalue value : {ZR_MakeInt(5), zrvalue(ZR_NULL_HANDLE), dead})
        EXPECT_EQ(StubResolveVarName(nullptr, value), value);
    EXPECT_EQ(ZR_Items.liveCount, live);
    EXPECT_EQ(ZR_Items.table[(a >> 32) & ZR_ITEM_NUMBER_MAX].refCount, 2u);
}

TEST(Hooks, NeutralAnswers) {
    zrinstance instance{};
    zrvalue value = ZR_MakeInt(3);
    double d = 0;
    // Measuring fails and leaves both its output and its input value as they were.
    EXPECT_FALSE(StubMeasureValue(&instance, &value, &d));
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(value, ZR_MakeInt(3));
    EXPECT_EQ(StubNativeGetter(ZR_MakeHandle(4)), 0u);
    EXPECT_EQ(StubMemoryAddress(ZR_MakeHandle(4)), 0u);

    // The openers answer the integer 0, not the null handle.
    EXPECT_EQ(StubSource1Open(&instance, "a", 1, 0), 0u);
    EXPECT_EQ(StubSource2Open(&instance, "a", 1, 0), 0u);
    EXPECT_EQ(StubSource3Open(&instance, "a", 1, 0, 80), 0u);
    EXPECT_EQ(StubSource4Open(&instance, "a", 1, 0), 0u);
    EXPECT_EQ(StubSource6Open(&instance, "a", 0, 1), 0u);

    for (bool (*test)(const char *) :
         {StubSource1Test, StubSource2Test, StubSource3Test, StubSource5Refuse, StubSource7Refuse})
        EXPECT_FALSE(test("C:\\name.txt"));

    // Seven letters and the terminator fill the buffer, so the last check shows that no read,
    // write or seek wrote into it.
    char buffer[8] = "abcdefg";
    EXPECT_EQ(StubSpecialReadAB(nullptr, buffer, 8), 0);
    EXPECT_EQ(StubSpecialReadC(&instance, nullptr, buffer, 8), 0);
    EXPECT_EQ(StubSpecialWriteAB(nullptr, buffer, 8), 0);
    EXPECT_EQ(StubSpecialWriteC(&instance, nullptr, buffer, 8), 0);
    EXPECT_EQ(StubSpecialSeekAB(nullptr, 5, 0, 5), 0);
    EXPECT_EQ(StubSpecialSeekC(&instance, nullptr, 5, 0, 5), 0);
    EXPECT_STREQ(buffer, "abcdefg");
}

TEST(HooksDeathTest, OutOfMemoryEndsWithThree) {
    // The anchors make the child's stderr match this one line only, and the exit code must be 3.
    EXPECT_EXIT(ZR_RuntimeOutOfMemory(), ::testing::ExitedWithCode(3), "^Out of memory\n$");
}

TEST(HooksDeathTest, InternalErrorNamesItself) {
    EXPECT_EXIT(ZR_RuntimeInternalError("release of FILE items is not available"),
                ::testing::ExitedWithCode(3),
                "^Internal error: release of FILE items is not available\n$");
}

} // namespace
