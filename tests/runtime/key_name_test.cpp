// Key names: parsing, the canonical names, normalising, and the round trip
// over every name and single character with every set and order of
// prefixes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#ifdef __linux__
#include <linux/input-event-codes.h>
#endif

#include "runtime/zrruntime.h"

namespace {

// One parse case: the input text and the code ZR_KeyParse must return for it, where 0 means the
// text is rejected.
struct ParseRow {
    const char *text;
    zrkeycode code;
};

// The rows show that prefixes match in any case ("ALT-X", "Shift-ALT-x") but key names match only
// in lower case ("F1", "Pgup" and "alt-F4" give 0). A repeated prefix changes nothing ("alt-alt-x"
// equals "alt-x"). A prefix with nothing after it still gives a code ("alt-" is 0x800, "ctrl-" is
// 0x400), while a bare "alt" or an unknown name such as "pgupx" gives 0. A byte above 127 parses
// to its own value.
TEST(KeyParse, NamesCharactersAndPrefixes) {
    const ParseRow rows[] = {
        {"ctrl-down", 0x550},
        {"shift-enter", 0x00D},
        {"shift-return", 0x20D},
        {"a", 0x61},
        {"A", 0x41},
        {"ctrl-1", 0x431},
        {"alt-shift-a", 0xA61},
        {"", 0},
        {"shift-ctrl-f1", 0x73B},
        {"F1", 0},
        {"Pgup", 0},
        {"pgup", 0x149},
        {"ctrl-pgup", 0x184},
        {"shift-pgup", 0x349},
        {"alt-shift-pgup", 0xB49},
        {"ALT-X", 0x12D},
        {"alt-x", 0x12D},
        {"alt-F4", 0},
        {"alt-f4", 0x16B},
        {"shift-a", 0x41},
        {"ctrl-a", 0x01},
        {"alt-a", 0x11E},
        {"alt-A", 0x11E},
        {"shift-tab", 0x10F},
        {"alt-", 0x800},
        {"alt-alt-x", 0x12D},
        {"Shift-ALT-x", 0xA78},
        {"ctrl-shift-a", 0x661},
        {"ctrl-shift-A", 0x641},
        {"ctrl-A", 0x01},
        {"shift-1", 0x231},
        {"ctrl--", 0x42D},
        {"alt", 0},
        {"ctrl-enter", 0x00A},
        {"alt-del", 0x1A3},
        {"f11", 0x185},
        {"shift-f11", 0x187},
        {"esc", 0x01B},
        {"space", 0x020},
        {"CTRL-z", 0x1A},
        {"shift-ctrl-alt-backsp", 0xE08},
        {"pgupx", 0},
        {"ctrl-", 0x400},
        {"\xC8", 0xC8},
        {"ctrl-\xE9", 0x4E9},
        {"shift-ctrl-shift-q", 0x671},
    };
    // The text is quoted in the failure message so that the empty-string row can still be seen.
    for (const ParseRow &row : rows)
        EXPECT_EQ(ZR_KeyParse(row.text), row.code) << "'" << row.text << "'";
    // A null pointer gives 0, the same as the empty string.
    EXPECT_EQ(ZR_KeyParse(nullptr), 0u);
}

// One naming case: the code handed to ZR_KeyToName, the name it must write, and the code
// ZR_KeyNormalize must return for it.
struct NameRow {
    zrkeycode code;
    const char *name;
    zrkeycode normal;
};

// Several codes share one name and normalize to the same code: 0x209 and 0x10F are both
// "shift-tab" and normalize to 0x10F, and 0x33B and 0x154 are both "shift-f1". Codes with no name
// (255, 0x139, 0x1FF) write empty text and normalize to 0. A name's normal code need not be the
// code given, as "ctrl-\\" from 28 shows with 0x45C.
TEST(KeyToName, CanonicalNamesAndTheirNormalCodes) {
    const NameRow rows[] = {
        {1, "ctrl-a", 1},
        {26, "ctrl-z", 26},
        {28, "ctrl-\\", 0x45C},
        {0x800, "alt-ctrl-@", 0xC40},
        {0, "", 0},
        {0x41, "A", 0x41},
        {0x11E, "alt-a", 0x11E},
        {0x00D, "return", 0x00D},
        {0x20D, "shift-return", 0x20D},
        {0x10F, "shift-tab", 0x10F},
        {0x209, "shift-tab", 0x10F},
        {0x154, "shift-f1", 0x154},
        {0x33B, "shift-f1", 0x154},
        {255, "", 0},
        {0xE08, "shift-ctrl-alt-backsp", 0xE08},
        {0x7F, "ctrl-backsp", 0x7F},
        {0x0A, "ctrl-return", 0x0A},
        {0x550, "ctrl-down", 0x550},
        {0x554, "ctrl-shift-f1", 0x73B},
        {0x15E, "ctrl-f1", 0x15E},
        {0x171, "alt-f10", 0x171},
        {0x18C, "alt-f12", 0x18C},
        {0x173, "ctrl-left", 0x173},
        {0x184, "ctrl-pgup", 0x184},
        {0x192, "ctrl-ins", 0x192},
        {0x12D, "alt-x", 0x12D},
        {0x132, "alt-m", 0x132},
        {0x110, "alt-q", 0x110},
        {0x420, "ctrl-space", 0x420},
        {0x120, "alt-d", 0x120},
        {0x139, "", 0},
        {0x300, "shift-", 0x200},
        {0x1FF, "", 0},
    };
    for (const NameRow &row : rows) {
        char buffer[ZR_KEY_NAME_MAX];
        // Filling with 'x' makes the string comparison fail if the writer leaves out the
        // terminating NUL, because the read then runs into the 'x' bytes.
        std::memset(buffer, 'x', sizeof buffer);
        uint32_t length = ZR_KeyToName(row.code, buffer);
        EXPECT_EQ(std::string(buffer), row.name) << std::hex << row.code;
        // The returned length counts the characters written, not the terminator.
        EXPECT_EQ(length, std::strlen(row.name)) << std::hex << row.code;
        EXPECT_EQ(ZR_KeyNormalize(row.code), row.normal) << std::hex << row.code;
    }
    // Code 0x800 has a zero low part, which is written as "@". A length of 10, with '@' at index
    // 9, shows that the name is not cut short at the zero.
    char nul[ZR_KEY_NAME_MAX];
    ASSERT_EQ(ZR_KeyToName(0x800, nul), 10u);
    EXPECT_EQ(nul[9], '@');
}

// Only bits 0x1FF, 0x200, 0x400 and 0x800 shape a name, so these codes
// cover every name the writer can make.
TEST(KeyToName, NoNameOutgrowsItsBuffer) {
    uint32_t longest = 0;
    // Every combination of the four parts named above lies below 0xFFF, so counting to 0x2000
    // reaches them all.
    for (zrkeycode code = 0; code < 0x2000; code++) {
        // The buffer is larger than ZR_KEY_NAME_MAX, so an overlong name would be measured here
        // instead of overrunning the buffer.
        char buffer[64];
        uint32_t length = ZR_KeyToName(code, buffer);
        ASSERT_EQ(length, std::strlen(buffer)) << std::hex << code;
        longest = length > longest ? length : longest;
    }
    // The longest name fills ZR_KEY_NAME_MAX exactly, with one byte left for the terminator and no
    // slack.
    EXPECT_EQ(longest, ZR_KEY_NAME_MAX - 1u);
}

TEST(KeyToName, WriterAddsEachPrefixOnce) {
    char buffer[64];
    // The writer starts at the front of the buffer with none of its three prefixes written yet.
    zrkeynamewriter w = {buffer, false, false, false};
    ZR_KeyNameAddCtrl(&w);
    ZR_KeyNameAddShift(&w);
    // This second ctrl is dropped, and so is the shift at the end, because each prefix is written
    // at most once.
    ZR_KeyNameAddCtrl(&w);
    ZR_KeyNameAppend(&w, "up");
    ZR_KeyNameAddShift(&w);
    EXPECT_EQ(std::string(buffer), "ctrl-shift-up");
    // "ctrl-shift-up" is 13 characters, so the cursor rests on the terminator.
    EXPECT_EQ(w.cursor, buffer + 13);
}

// These are the named keys that the round-trip test below combines with every prefix order.
const char *const kAllNames[] = {"backsp", "del",  "down",   "end",   "enter", "esc", "f1",
                                 "f10",    "f11",  "f12",    "f2",    "f3",    "f4",  "f5",
                                 "f6",     "f7",   "f8",     "f9",    "home",  "ins", "left",
                                 "pgdn",   "pgup", "return", "right", "space", "tab", "up"};

// Every ordering of 0 to 3 distinct prefixes.
std::vector<std::string> PrefixOrders() {
    const char *const prefixes[] = {"shift-", "ctrl-", "alt-"};
    // The empty prefix goes first, so 1 + 3 + 6 + 6 = 16 strings come out, as the round-trip test
    // checks.
    std::vector<std::string> out = {""};
    for (int a = 0; a < 3; a++) {
        out.push_back(prefixes[a]);
        for (int b = 0; b < 3; b++) {
            if (b == a)
                continue;
            out.push_back(std::string(prefixes[a]) + prefixes[b]);
            for (int c = 0; c < 3; c++)
                if (c != a && c != b)
                    out.push_back(std::string(prefixes[a]) + prefixes[b] + prefixes[c]);
        }
    }
    return out;
}

TEST(KeyNames, EveryNameReadsBackFromItsCanonicalName) {
    std::vector<std::string> rests(std::begin(kAllNames), std::end(kAllNames));
    // The single characters cover bytes 33 to 254, skipping 127.
    for (int c = 33; c <= 254; c++)
        if (c != 127)
            rests.push_back(std::string(1, static_cast<char>(c)));
    std::vector<std::string> orders = PrefixOrders();
    ASSERT_EQ(orders.size(), 16u);
    int texts = 0;
    for (const std::string &prefix : orders) {
        for (const std::string &rest : rests) {
            std::string text = prefix + rest;
            zrkeycode code = ZR_KeyParse(text.c_str());
            // Every prefixed name and character must parse to a code other than 0.
            ASSERT_NE(code, 0u) << text;
            char name[ZR_KEY_NAME_MAX];
            ZR_KeyToName(code, name);
            // Only the code has to survive the round trip. The canonical name may differ from the
            // input text, for example in the order of its prefixes.
            EXPECT_EQ(ZR_KeyParse(name), code) << text << " -> " << name;
            texts++;
        }
    }
    // 28 names plus 221 characters make 249 texts, and 249 texts times 16 prefix orders gives
    // 3984.
    EXPECT_EQ(texts, 3984);
}

#ifdef __linux__
// The kernel's key numbers are the PC set-1 scan codes.
TEST(KeyNames, ScanCodesAgreeWithTheKernelsKeyNumbers) {
    const int letters[26] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                             KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                             KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    for (int i = 0; i < 26; i++) {
        std::string text = std::string("alt-") + static_cast<char>('a' + i);
        // Each alt-letter code equals 256 plus the kernel's number for that letter key.
        EXPECT_EQ(ZR_KeyParse(text.c_str()), 256u + letters[i]) << text;
    }
    const int functions[10] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5,
                               KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10};
    for (int i = 0; i < 10; i++) {
        std::string text = "f" + std::to_string(i + 1);
        // The unprefixed f1 to f10 codes also sit 256 above the kernel's numbers.
        EXPECT_EQ(ZR_KeyParse(text.c_str()), 256u + functions[i]) << text;
    }
    EXPECT_EQ(ZR_KeyParse("shift-tab"), 256u + KEY_TAB);
    const struct {
        const char *name;
        int key;
    } pad[] = {{"home", KEY_KP7},  {"up", KEY_KP8},   {"pgup", KEY_KP9}, {"left", KEY_KP4},
               {"right", KEY_KP6}, {"end", KEY_KP1},  {"down", KEY_KP2}, {"pgdn", KEY_KP3},
               {"ins", KEY_KP0},   {"del", KEY_KPDOT}};
    for (const auto &p : pad)
        EXPECT_EQ(ZR_KeyParse(p.name), 256u + p.key) << p.name;
}
#endif

} // namespace
