// The named colours: a table of records and names, constant-initialised so
// that nothing depends on the order of start-up code.
#include <cstring>

#include "runtime/zrruntime.h"

// name, red, green, blue; row i is colour i.
#define ZR_COLOR_ROWS(X)                                                                           \
    X("black", 0, 0, 0)                                                                            \
    X("blue", 0, 0, 170)                                                                           \
    X("brown", 170, 85, 0)                                                                         \
    X("cream", 255, 251, 240)                                                                      \
    X("cyan", 0, 170, 170)                                                                         \
    X("darkblue", 0, 0, 128)                                                                       \
    X("darkcyan", 0, 128, 128)                                                                     \
    X("darkgray", 85, 85, 85)                                                                      \
    X("darkgrey", 85, 85, 85)                                                                      \
    X("darkgreen", 0, 128, 0)                                                                      \
    X("darkmagenta", 128, 0, 128)                                                                  \
    X("darkred", 128, 0, 0)                                                                        \
    X("gray", 128, 128, 128)                                                                       \
    X("grey", 128, 128, 128)                                                                       \
    X("green", 0, 170, 0)                                                                          \
    X("lightblue", 0, 0, 255)                                                                      \
    X("lightcyan", 0, 255, 255)                                                                    \
    X("lightgray", 192, 192, 192)                                                                  \
    X("lightgrey", 192, 192, 192)                                                                  \
    X("lightgreen", 0, 255, 0)                                                                     \
    X("lightmagenta", 255, 0, 255)                                                                 \
    X("lightred", 255, 0, 0)                                                                       \
    X("magenta", 170, 0, 170)                                                                      \
    X("mediumgray", 160, 160, 164)                                                                 \
    X("mediumgrey", 160, 160, 164)                                                                 \
    X("moneygreen", 192, 220, 192)                                                                 \
    X("red", 170, 0, 0)                                                                            \
    X("skyblue", 166, 202, 240)                                                                    \
    X("white", 255, 255, 255)                                                                      \
    X("yellow", 255, 255, 0)                                                                       \
    X("aqua", 0, 255, 255)                                                                         \
    X("fuchsia", 255, 0, 255)                                                                      \
    X("lime", 0, 255, 0)                                                                           \
    X("maroon", 128, 0, 0)                                                                         \
    X("navy", 0, 0, 128)                                                                           \
    X("olive", 128, 128, 0)                                                                        \
    X("purple", 128, 0, 128)                                                                       \
    X("silver", 192, 192, 192)                                                                     \
    X("teal", 0, 128, 128)

#define ZR_COLOR_NAME(name, red, green, blue) name,
// Components go in blue, green, red, zero order with depth 8 and the other fields zero, matching
// the bytes ZR_ColorFromRgb writes, so byte packing reads brown (170, 85, 0) as 0x00AA5500.
#define ZR_COLOR_RECORD(name, red, green, blue) {{{blue, green, red, 0}}, 8, 0, 0},
#define ZR_COLOR_RGB(name, red, green, blue) {red, green, blue},

// Slot 0 holds the empty name, so colour i of the rows sits at index i here and in ZR_ColorTable.
// ZR_COLOR_COUNT has to match the row count: an extra row will not compile, and a missing one
// leaves a null name.
const char *const ZR_ColorNames[ZR_COLOR_COUNT + 1] = {"", ZR_COLOR_ROWS(ZR_COLOR_NAME)};

// Slot 0 is an all-zero record of depth 8, as ZR_ColorEmpty makes it.
zrcolor ZR_ColorTable[ZR_COLOR_COUNT + 1] = {{{{0}}, 8, 0, 0}, ZR_COLOR_ROWS(ZR_COLOR_RECORD)};

namespace {

// Signed 32-bit like ZR_ColorFromRgb's parameters, so the rows pass through ClampByte as they are.
struct Rgb {
    int32_t red, green, blue;
};
// Same order without the empty slot, so kRows[i] builds ZR_ColorTable[i + 1].
const Rgb kRows[ZR_COLOR_COUNT] = {ZR_COLOR_ROWS(ZR_COLOR_RGB)};

// Out-of-range components saturate: -5 gives 0 and 300 gives 255.
uint8_t ClampByte(int32_t x) {
    return static_cast<uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x);
}

} // namespace

// Rebuilds slot 0 and every named record from kRows, which undoes any change made to ZR_ColorTable
// since start-up.
void ZR_ColorTableInit(void) {
    ZR_ColorEmpty(&ZR_ColorTable[0], 8);
    for (int i = 0; i < ZR_COLOR_COUNT; i++)
        ZR_ColorFromRgb(&ZR_ColorTable[i + 1], kRows[i].red, kRows[i].green, kRows[i].blue);
}

// A null out returns null and writes nothing.
zrcolor *ZR_ColorFromRgb(zrcolor *out, int32_t red, int32_t green, int32_t blue) {
    if (!out)
        return nullptr;
    // Zeroing first clears the fourth component and every field besides the three bytes and the
    // depth, whatever the record held before.
    memset(out, 0, sizeof *out);
    // Blue goes in the low byte, so packing from byte 0 upward yields 0x00RRGGBB.
    out->components.u8[0] = ClampByte(blue);
    out->components.u8[1] = ClampByte(green);
    out->components.u8[2] = ClampByte(red);
    // Depth 8 sends ZR_ColorPack to its byte case, which reads these components directly.
    out->depth = 8;
    return out;
}

// Gives an all-zero record of the given depth; a null out returns null and writes nothing.
zrcolor *ZR_ColorEmpty(zrcolor *out, int32_t depth) {
    if (!out)
        return nullptr;
    memset(out, 0, sizeof *out);
    // The depth is narrowed through 16 bits: 65535 becomes -1 and 70000 becomes 4464.
    out->depth = static_cast<int16_t>(static_cast<uint16_t>(depth));
    return out;
}
