// Named colours: the table, packing by depth, registration in every store
// and lookups by exact name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/zrruntime.h"
#include "tests/runtime/store_probe.h"

namespace {

using probe::Number;
using probe::Refs;

// Expected name, components and packed 0x00RRGGBB value of one named colour.
struct ColorRow {
    const char *name;
    int red, green, blue;
    uint32_t packed;
};

// Rows in the order of ZR_ColorNames[1..]. Index 0 of the runtime tables is an empty entry, so
// kColors[i - 1] pairs with ZR_ColorTable[i].
const ColorRow kColors[ZR_COLOR_COUNT] = {
    {"black", 0, 0, 0, 0x00000000},
    {"blue", 0, 0, 170, 0x000000AA},
    {"brown", 170, 85, 0, 0x00AA5500},
    {"cream", 255, 251, 240, 0x00FFFBF0},
    {"cyan", 0, 170, 170, 0x0000AAAA},
    {"darkblue", 0, 0, 128, 0x00000080},
    {"darkcyan", 0, 128, 128, 0x00008080},
    {"darkgray", 85, 85, 85, 0x00555555},
    {"darkgrey", 85, 85, 85, 0x00555555},
    {"darkgreen", 0, 128, 0, 0x00008000},
    {"darkmagenta", 128, 0, 128, 0x00800080},
    {"darkred", 128, 0, 0, 0x00800000},
    {"gray", 128, 128, 128, 0x00808080},
    {"grey", 128, 128, 128, 0x00808080},
    {"green", 0, 170, 0, 0x0000AA00},
    {"lightblue", 0, 0, 255, 0x000000FF},
    {"lightcyan", 0, 255, 255, 0x0000FFFF},
    {"lightgray", 192, 192, 192, 0x00C0C0C0},
    {"lightgrey", 192, 192, 192, 0x00C0C0C0},
    {"lightgreen", 0, 255, 0, 0x0000FF00},
    {"lightmagenta", 255, 0, 255, 0x00FF00FF},
    {"lightred", 255, 0, 0, 0x00FF0000},
    {"magenta", 170, 0, 170, 0x00AA00AA},
    {"mediumgray", 160, 160, 164, 0x00A0A0A4},
    {"mediumgrey", 160, 160, 164, 0x00A0A0A4},
    {"moneygreen", 192, 220, 192, 0x00C0DCC0},
    {"red", 170, 0, 0, 0x00AA0000},
    {"skyblue", 166, 202, 240, 0x00A6CAF0},
    {"white", 255, 255, 255, 0x00FFFFFF},
    {"yellow", 255, 255, 0, 0x00FFFF00},
    {"aqua", 0, 255, 255, 0x0000FFFF},
    {"fuchsia", 255, 0, 255, 0x00FF00FF},
    {"lime", 0, 255, 0, 0x0000FF00},
    {"maroon", 128, 0, 0, 0x00800000},
    {"navy", 0, 0, 128, 0x00000080},
    {"olive", 128, 128, 0, 0x00808000},
    {"purple", 128, 0, 128, 0x00800080},
    {"silver", 192, 192, 192, 0x00C0C0C0},
    {"teal", 0, 128, 128, 0x00008080},
};

// Item numbers of colour i (1-based) in a store made by ZR_ItemsInit(0):
// the dictionary and the "+"/"-" keys come right after the first colour.
uint32_t ColorItemNumber(int i) {
    // Colour 1 is item 1491 and colour 2 is item 1496. Each colour's name is the next number, so
    // colour 2's name is item 1497.
    return i == 1 ? 1491 : 1492 + 2 * i;
}

using ColorTest = StoreTest;

TEST_F(ColorTest, EveryNamedColourIsRegisteredFoundAndPacked) {
    // Entry 0 has an empty name, depth 8 and packs to 0.
    EXPECT_EQ(ZR_ColorNames[0], std::string());
    EXPECT_EQ(ZR_ColorPack(&ZR_ColorTable[0]), 0u);
    EXPECT_EQ(ZR_ColorTable[0].depth, 8);
    ASSERT_TRUE(ZR_IsArray(ZR_ColorDictionary));
    EXPECT_EQ(ZR_ArrayCount(ZR_ColorDictionary), ZR_COLOR_COUNT);
    for (int i = 1; i <= ZR_COLOR_COUNT; i++) {
        const ColorRow &row = kColors[i - 1];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(ZR_ColorNames[i], row.name);
        const zrcolor &entry = ZR_ColorTable[i];
        EXPECT_EQ(entry.depth, 8);
        EXPECT_EQ(entry.indirect, 0);
        // Components are stored blue, green, red, then a zero byte.
        EXPECT_EQ(entry.components.u8[0], row.blue);
        EXPECT_EQ(entry.components.u8[1], row.green);
        EXPECT_EQ(entry.components.u8[2], row.red);
        EXPECT_EQ(entry.components.u8[3], 0);
        EXPECT_EQ(ZR_ColorPack(&entry), row.packed);
        // The packed value has red in bits 16..23, green in 8..15 and blue in 0..7.
        EXPECT_EQ(uint32_t(row.red << 16 | row.green << 8 | row.blue), row.packed);

        // Registered: a COLOR item with the creation and the dictionary's
        // reference, under a root name.
        zrvalue item = ZR_MakeHandle(ColorItemNumber(i));
        ASSERT_TRUE(ZR_IsColor(item));
        // Two references: the creation and the dictionary.
        EXPECT_EQ(Refs(item), 2);
        EXPECT_EQ(memcmp(ZR_ColorData(item), &entry, sizeof entry), 0);
        EXPECT_EQ(probe::Text(ColorItemNumber(i) + 1), row.name);
        EXPECT_TRUE(probe::IsRoot(ColorItemNumber(i) + 1));

        zrvalue slot = probe::String(row.name);
        // A found lookup replaces the slot with the colour item and adds one reference, which
        // ZR_SlotRelease takes back.
        ASSERT_TRUE(ZR_ColorLookup(&slot));
        EXPECT_EQ(slot, item);
        EXPECT_EQ(Refs(item), 3);
        EXPECT_EQ(ZR_ColorToNumber(ZR_ColorData(slot)), row.packed);
        ZR_SlotRelease(&slot);
        EXPECT_EQ(Refs(item), 2);
    }
}

TEST_F(ColorTest, PackingFollowsTheDepth) {
    struct Row {
        const char *what;
        zrcolor record;
        uint32_t packed;
    };
    // Value-initialised, so d0 has depth 0 and all its other bytes are zero.
    zrcolor d16{}, d32{}, d64{}, d0{}, d8{}, d7{};
    const uint16_t c16[4] = {0xFFFF, 0x8000, 0x00FF, 0};
    memcpy(d16.components.u16, c16, sizeof c16);
    d16.depth = 16;
    const uint32_t c32[4] = {0xFF000000u, 0x80FFFFFFu, 0x00FFFFFFu, 0x12345678u};
    memcpy(d32.components.u32, c32, sizeof c32);
    d32.depth = 32;
    const double c64[4] = {1.0, 0.5, 0.0, -1.0};
    memcpy(d64.components.f64, c64, sizeof c64);
    d64.depth = 64;
    const uint8_t bytes[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    for (zrcolor *c : {&d0, &d8, &d7})
        memcpy(c->components.u8, bytes, sizeof bytes);
    d8.depth = 8;
    d7.depth = 7;
    // Component 0 goes to the lowest byte. Depth 16 takes 0xFF, 0x80, 0x00, 0x00. Depth 32 adds
    // 0x12 from the fourth word on top. Depth 64 maps 1.0, 0.5, 0.0 and -1.0 to 0xFF, 0x7F, 0x00
    // and 0x00. Depths 0, 7 and 8 all read the first four bytes.
    Row rows[] = {
        {"depth 16: the high byte of each u16", d16, 0x000080FF},
        {"depth 32: the top byte of each u32", d32, 0x120080FF},
        {"depth 64: each unit scaled to a byte", d64, 0x00007FFF},
        {"depth 0: the first four bytes", d0, 0x44332211},
        {"depth 8", d8, 0x44332211},
        {"depth 7", d7, 0x44332211},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ZR_ColorPack(&row.record), row.packed);
    }
    EXPECT_EQ(ZR_Color16To8(c16), 0x000080FFu);
    EXPECT_EQ(ZR_Color32To8(c32), 0x120080FFu);
    EXPECT_EQ(ZR_ColorFloatTo8(c64), 0x00007FFFu);
    // A null record packs to 0.
    EXPECT_EQ(ZR_ColorPack(nullptr), 0u);
}

TEST_F(ColorTest, AnIndirectColourPacksWhatThePlayerResolves) {
    // The compiler's player knows no indexed colours: it answers an empty
    // record, whatever the index and the depth.
    zrcolor indirect{};
    indirect.components.u32[0] = 7;
    indirect.components.u32[1] = 0xFFFFFFFF;
    indirect.depth = 32;
    indirect.indirect = 1;
    EXPECT_EQ(ZR_ColorPack(&indirect), 0u);
    EXPECT_EQ(ZR_ColorToNumber(&indirect), 0u);
}

// 0.5 gives 127, so the scaled value is truncated, not rounded. Values below 0 or above 1, and the
// infinities, clamp to 0 or 255, and NaN gives 0.
TEST_F(ColorTest, UnitToByte) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double x;
        int byte;
    } rows[] = {
        {1.0, 255}, {0.5, 127},     {0.0, 0},   {-0.0, 0}, {-1.0, 0},    {2.0, 255},
        {nan, 0},   {1.0 / 255, 1}, {inf, 255}, {-inf, 0}, {1e300, 255},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(ZR_UnitToByte(row.x), row.byte);
    }
}

// 300 clamps to 255 and -5 to 0. The whole record is rewritten over the 0xFF fill, with depth 8.
TEST_F(ColorTest, FromRgbClampsAndClearsTheRecord) {
    zrcolor c;
    memset(&c, 0xFF, sizeof c);
    EXPECT_EQ(ZR_ColorFromRgb(&c, 300, -5, 128), &c);
    zrcolor expected{};
    expected.components.u8[0] = 128;
    expected.components.u8[1] = 0;
    expected.components.u8[2] = 255;
    expected.depth = 8;
    EXPECT_EQ(memcmp(&c, &expected, sizeof c), 0);
    EXPECT_EQ(ZR_ColorPack(&c), 0x00FF0080u);

    memset(&c, 0xFF, sizeof c);
    // Only the low bits of the depth argument are kept: 0x12340040 becomes 0x40, and -1 stays -1.
    // Every other byte is zeroed.
    EXPECT_EQ(ZR_ColorEmpty(&c, 0x12340040), &c);
    zrcolor empty{};
    empty.depth = 0x40;
    EXPECT_EQ(memcmp(&c, &empty, sizeof c), 0);
    ZR_ColorEmpty(&c, -1);
    EXPECT_EQ(c.depth, -1);
    EXPECT_EQ(ZR_ColorFromRgb(nullptr, 1, 2, 3), nullptr);
    EXPECT_EQ(ZR_ColorEmpty(nullptr, 8), nullptr);
}

TEST_F(ColorTest, LookupIsCaseSensitive) {
    // A failed lookup leaves the slot and the string's single reference untouched.
    zrvalue slot = probe::String("Red");
    zrvalue text = slot;
    EXPECT_FALSE(ZR_ColorLookup(&slot));
    EXPECT_EQ(slot, text);
    EXPECT_EQ(Refs(text), 1);
    ZR_ItemRelease(text);

    zrvalue grey = probe::String("grey"), gray = probe::String("gray");
    ASSERT_TRUE(ZR_ColorLookup(&grey));
    ASSERT_TRUE(ZR_ColorLookup(&gray));
    // grey and gray are separate items with the same packed value.
    EXPECT_NE(grey, gray);
    EXPECT_EQ(ZR_ColorPack(ZR_ColorData(grey)), ZR_ColorPack(ZR_ColorData(gray)));
    ZR_ItemRelease(grey);
    ZR_ItemRelease(gray);

    zrvalue number = ZR_MakeInt(0);
    EXPECT_FALSE(ZR_ColorLookup(&number));
    EXPECT_EQ(number, ZR_MakeInt(0));
    // A non-string value and a null slot are both not found.
    EXPECT_FALSE(ZR_ColorLookup(nullptr));
}

TEST_F(ColorTest, ItemsAndTheirData) {
    zrcolor c;
    ZR_ColorFromRgb(&c, 1, 2, 3);
    // The record is copied into a new item with one reference and the unique flag. ZR_ColorData
    // points into that item, not at c.
    zrvalue item = ZR_ColorItemCreate(&c);
    ASSERT_TRUE(ZR_IsColor(item));
    EXPECT_EQ(Refs(item), 1);
    EXPECT_EQ(probe::Record(item).flags & ZR_ITEM_UNIQUE, ZR_ITEM_UNIQUE);
    EXPECT_EQ(probe::Record(item).length, sizeof(zrcolor));
    EXPECT_NE(ZR_ColorData(item), &c);
    EXPECT_EQ(ZR_ColorPack(ZR_ColorData(item)), 0x00010203u);
    zrvalue text = probe::String("red");
    EXPECT_FALSE(ZR_IsColor(text));
    // Non-colour values, integers and the null handle are not colours, and ZR_ColorData gives
    // nullptr for each.
    EXPECT_EQ(ZR_ColorData(text), nullptr);
    EXPECT_FALSE(ZR_IsColor(ZR_MakeInt(5)));
    EXPECT_EQ(ZR_ColorData(ZR_NULL_HANDLE), nullptr);
    ZR_ItemRelease(text);
    ZR_ItemRelease(item);
    // The single reference is dropped, so the handle no longer names an item.
    EXPECT_FALSE(ZR_IsItemValue(item));
}

TEST_F(ColorTest, TableInitRebuildsTheSameTable) {
    zrcolor saved[ZR_COLOR_COUNT + 1];
    memcpy(saved, ZR_ColorTable, sizeof saved);
    // Fills the table with junk so ZR_ColorTableInit must write every entry. The second call shows
    // that running it twice gives the same table.
    memset(ZR_ColorTable, 0xA5, sizeof ZR_ColorTable);
    ZR_ColorTableInit();
    EXPECT_EQ(memcmp(saved, ZR_ColorTable, sizeof saved), 0);
    ZR_ColorTableInit();
    EXPECT_EQ(memcmp(saved, ZR_ColorTable, sizeof saved), 0);
    // Restores the table for later tests.
    memcpy(ZR_ColorTable, saved, sizeof saved);
}

TEST_F(ColorTest, EveryStoreRegistersAfresh) {
    // A store with the constants puts the stale dictionary handle of the
    // last one (1493) on its COLOR black: the registration must leave that
    // item alone and make its own dictionary.
    for (uint8_t constants : {0, 1, 0, 1}) {
        SCOPED_TRACE(int(constants));
        ZR_ItemsFree();
        ZR_ItemsInit(constants);
        // With constants, the colour items and the dictionary sit two numbers higher.
        uint32_t shift = constants ? 2 : 0;
        EXPECT_EQ(Number(ZR_ColorDictionary), 1493 + shift);
        EXPECT_EQ(ZR_ArrayCount(ZR_ColorDictionary), ZR_COLOR_COUNT);
        EXPECT_EQ(ZR_Items.highWater, 1571 + shift);
        zrvalue black = ZR_MakeHandle(1491 + shift);
        ASSERT_TRUE(ZR_IsColor(black));
        // The COLOR black item holds the creation and the new dictionary's reference, nothing from
        // the stale handle.
        EXPECT_EQ(Refs(black), 2);
        for (const char *name : {"black", "teal", "skyblue"}) {
            zrvalue slot = probe::String(name);
            EXPECT_TRUE(ZR_ColorLookup(&slot));
            EXPECT_TRUE(ZR_IsColor(slot));
            ZR_ItemRelease(slot);
        }
    }
}

} // namespace
