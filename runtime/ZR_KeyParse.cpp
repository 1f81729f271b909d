// Key names to key codes.
#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"

namespace {

const uint16_t kNone = 0xFFFF;

enum { kBase, kShift, kCtrl, kAlt };

// Byte order, so that the name table can be searched in any way.
const char *const kKeyNames[29] = {
    nullptr, "backsp", "del",  "down", "end",    "enter", "esc",   "f1",  "f10", "f11",
    "f12",   "f2",     "f3",   "f4",   "f5",     "f6",    "f7",    "f8",  "f9",  "home",
    "ins",   "left",   "pgdn", "pgup", "return", "right", "space", "tab", "up",
};

// Base, shift, ctrl, alt; kNone where the modifier bit is added instead.
const uint16_t kKeyCodes[29][4] = {
    {0, 0, 0, 0},
    {0x008, kNone, 0x07F, kNone}, // backsp
    {0x153, kNone, 0x193, 0x1A3}, // del
    {0x150, kNone, kNone, kNone}, // down
    {0x14F, kNone, 0x175, kNone}, // end
    {0x00D, 0x00D, 0x00A, kNone}, // enter
    {0x01B, kNone, kNone, kNone}, // esc
    {0x13B, 0x154, 0x15E, 0x168}, // f1
    {0x144, 0x15D, 0x167, 0x171}, // f10
    {0x185, 0x187, 0x189, 0x18B}, // f11
    {0x186, 0x188, 0x18A, 0x18C}, // f12
    {0x13C, 0x155, 0x15F, 0x169}, // f2
    {0x13D, 0x156, 0x160, 0x16A}, // f3
    {0x13E, 0x157, 0x161, 0x16B}, // f4
    {0x13F, 0x158, 0x162, 0x16C}, // f5
    {0x140, 0x159, 0x163, 0x16D}, // f6
    {0x141, 0x15A, 0x164, 0x16E}, // f7
    {0x142, 0x15B, 0x165, 0x16F}, // f8
    {0x143, 0x15C, 0x166, 0x170}, // f9
    {0x147, kNone, 0x177, kNone}, // home
    {0x152, kNone, 0x192, 0x1A2}, // ins
    {0x14B, kNone, 0x173, kNone}, // left
    {0x151, kNone, 0x176, kNone}, // pgdn
    {0x149, kNone, 0x184, kNone}, // pgup
    {0x00D, kNone, 0x00A, kNone}, // return
    {0x14D, kNone, 0x174, kNone}, // right
    {0x020, kNone, kNone, kNone}, // space
    {0x009, 0x10F, kNone, kNone}, // tab
    {0x148, kNone, kNone, kNone}, // up
};

// The scan codes of the letter keys A..Z; alt with a letter is 256 + this.
const uint8_t kAltLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Whether text starts with prefix, ASCII case folded.
bool HasPrefix(const char *text, const char *prefix) {
    for (; *prefix; text++, prefix++)
        if (ZR_FoldAscii(static_cast<unsigned char>(*text)) != *prefix)
            return false;
    return true;
}

// Repeated prefixes form a set: "alt-alt-x" is alt-x.
uint32_t TakePrefixes(const char **text) {
    uint32_t mods = 0;
    for (;;) {
        if (HasPrefix(*text, "alt-")) {
            mods |= ZR_KEY_ALT;
            *text += 4;
        } else if (HasPrefix(*text, "ctrl-")) {
            mods |= ZR_KEY_CTRL;
            *text += 5;
        } else if (HasPrefix(*text, "shift-")) {
            mods |= ZR_KEY_SHIFT;
            *text += 6;
        } else {
            return mods;
        }
    }
}

zrkeycode SingleByte(unsigned char c, uint32_t mods) {
    int upper = (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
    bool letter = upper >= 'A' && upper <= 'Z';
    if (letter && mods == ZR_KEY_SHIFT)
        return static_cast<zrkeycode>(upper);
    if (letter && mods == ZR_KEY_CTRL)
        return static_cast<zrkeycode>(upper - 64);
    if (letter && mods == ZR_KEY_ALT)
        return 256u + kAltLetters[upper - 'A'];
    return c + mods;
}

zrkeycode NamedKey(const char *name, uint32_t mods) {
    int64_t slot = ZR_NameTableFind(const_cast<zrnametable>(kKeyNames), 29, name);
    if (slot == 0)
        return 0;
    const uint16_t *row = kKeyCodes[slot];
    uint16_t dedicated = kNone;
    if (mods == ZR_KEY_SHIFT)
        dedicated = row[kShift];
    else if (mods == ZR_KEY_CTRL)
        dedicated = row[kCtrl];
    else if (mods == ZR_KEY_ALT)
        dedicated = row[kAlt];
    return dedicated != kNone ? dedicated : row[kBase] + mods;
}

} // namespace

zrkeycode ZR_KeyParse(const char *text) {
    if (!text)
        return 0;
    uint32_t mods = TakePrefixes(&text);
    if (text[0] == 0 || text[1] == 0)
        return SingleByte(static_cast<unsigned char>(text[0]), mods);
    return NamedKey(text, mods);
}
