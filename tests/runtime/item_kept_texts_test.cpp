// Kept texts: interned copies cut from chunks that live until the store is
// freed. They read as heap copies do, releasing and resizing such an item
// works, and freeing the store gives every chunk back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace {

class KeptTextsTest : public ItemStoreTest {
  protected:
    void SetUp() override {
        ZR_ItemsKeepTexts(1);
        ItemStoreTest::SetUp();
    }
    void TearDown() override {
        ItemStoreTest::TearDown();
        ZR_ItemsKeepTexts(0);
    }
};

zrvalue Add(const std::string &text) {
    return ZR_ItemAdd(text.data(), int64_t(text.size()), ZR_TYPE_STRING, 0);
}

// The bytes of the item, and the four zero bytes every copy ends with.
void ExpectHolds(zrvalue handle, const std::string &text) {
    ASSERT_NE(handle, ZR_NULL_HANDLE);
    ASSERT_EQ(ZR_ItemLength(handle), text.size());
    const char *data = ZR_ItemData(handle);
    EXPECT_EQ(std::string(data, text.size()), text);
    EXPECT_EQ(memcmp(data + text.size(), "\0\0\0\0", 4), 0);
}

TEST_F(KeptTextsTest, CopiesReadAsHeapCopiesAndInternAsBefore) {
    // Short texts come from the chunks, a long one from the heap; enough of
    // them to fill several chunks.
    std::vector<std::string> texts;
    for (int i = 0; i < 40000; i++)
        texts.push_back("kept-" + std::to_string(i) + std::string(size_t(i % 37), 'x'));
    texts.push_back(std::string(5000, 'L'));
    std::vector<zrvalue> handles;
    for (const std::string &text : texts)
        handles.push_back(Add(text));
    for (size_t i = 0; i < texts.size(); i++) {
        ExpectHolds(handles[i], texts[i]);
        // Equal bytes still find the same item.
        EXPECT_EQ(Add(texts[i]), handles[i]);
        // As aligned as a heap block: the chunk is one, and every area in
        // it is a multiple of 16 bytes long.
        EXPECT_EQ(uintptr_t(ZR_ItemData(handles[i])) % alignof(double), 0u);
    }
    EXPECT_FALSE(ZR_MemIsLive(ZR_ItemData(handles[0])));
    EXPECT_TRUE(ZR_MemIsLive(ZR_ItemData(handles.back())));
    // Numbering is what the heap copies gave: one number per new text.
    EXPECT_EQ(NumberOf(handles.back()) - NumberOf(handles[0]), texts.size() - 1);
}

TEST_F(KeptTextsTest, ReleasedAndResizedItemsStaySound) {
    zrvalue gone = Add("released text");
    ZR_ItemRelease(gone);
    EXPECT_EQ(ZR_ItemData(gone), nullptr);
    ExpectHolds(Add("released text"), "released text");

    // A sole holder of a kept text is resized through a copy: the chunk
    // never moves a text.
    zrvalue grown = ZR_ItemResize(Add("abc"), 300);
    ASSERT_NE(grown, ZR_NULL_HANDLE);
    ASSERT_EQ(ZR_ItemLength(grown), 300u);
    EXPECT_EQ(memcmp(ZR_ItemData(grown), "abc", 3), 0);
    zrvalue shrunk = ZR_ItemResize(Add("defgh"), 2);
    ExpectHolds(shrunk, "de");
    // The store's index still finds the untouched text.
    ExpectHolds(Add("defgh"), "defgh");
}

TEST(KeptTextsStore, FreeingTheStoreGivesEveryChunkBack) {
    uint64_t before = ZR_MemLiveCount();
    ZR_ItemsKeepTexts(1);
    for (int round = 0; round < 2; round++) {
        ZR_ItemsInit(0);
        for (int i = 0; i < 20000; i++) {
            std::string text = "chunked-" + std::to_string(i);
            ASSERT_NE(Add(text), ZR_NULL_HANDLE);
        }
        ZR_ItemsFree();
        EXPECT_EQ(ZR_MemLiveCount(), before) << "round " << round;
    }
    ZR_ItemsKeepTexts(0);
}

} // namespace

namespace {

// Lent texts: an interned text inside the lent bytes, with four zero bytes
// after it, is held where it is; anything else is copied as before.
TEST_F(KeptTextsTest, LentTextsAreHeldInPlace) {
    // "held" with its zeros, "short" with one zero only, then "last" at the
    // very end with too little room for its zeros.
    std::string lent = std::string("held\0\0\0\0", 8) + std::string("short\0xy", 8) + "last";
    ZR_ItemsBorrowTexts(lent.data(), lent.data() + lent.size());
    zrvalue held = ZR_ItemAdd(lent.data(), 4, ZR_TYPE_STRING, 0);
    zrvalue shortOne = ZR_ItemAdd(lent.data() + 8, 5, ZR_TYPE_STRING, 0);
    zrvalue last = ZR_ItemAdd(lent.data() + 16, 4, ZR_TYPE_STRING, 0);
    std::string outside = "outside";
    zrvalue copied = Add(outside);
    EXPECT_EQ(ZR_ItemData(held), lent.data());
    EXPECT_NE(ZR_ItemData(shortOne), lent.data() + 8);
    EXPECT_NE(ZR_ItemData(last), lent.data() + 16);
    EXPECT_NE(ZR_ItemData(copied), outside.data());
    ExpectHolds(held, "held");
    ExpectHolds(shortOne, "short");
    ExpectHolds(last, "last");
    ExpectHolds(copied, "outside");
    // An equal text finds the held item; releasing it gives nothing back.
    EXPECT_EQ(Add("held"), held);
    ZR_ItemRelease(held);
    ZR_ItemRelease(held);
    EXPECT_EQ(lent.substr(0, 4), "held");
    ExpectHolds(Add("held"), "held");
}

// The lending ends with the store: the next store copies those bytes.
TEST(KeptTextsStore, LendingEndsWithTheStore) {
    std::string lent("lent\0\0\0\0", 8);
    ZR_ItemsKeepTexts(1);
    ZR_ItemsInit(0);
    ZR_ItemsBorrowTexts(lent.data(), lent.data() + lent.size());
    EXPECT_EQ(ZR_ItemData(ZR_ItemAdd(lent.data(), 4, ZR_TYPE_STRING, 0)), lent.data());
    ZR_ItemsFree();
    ZR_ItemsInit(0);
    zrvalue again = ZR_ItemAdd(lent.data(), 4, ZR_TYPE_STRING, 0);
    EXPECT_NE(ZR_ItemData(again), lent.data());
    ZR_ItemsFree();
    ZR_ItemsKeepTexts(0);
}

} // namespace
