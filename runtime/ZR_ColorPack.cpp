// A colour as a number: 0x00RRGGBB for the named colours, blue in the low
// byte, the fourth component in the high one.
#include <cmath>

#include "runtime/zrruntime.h"

uint8_t ZR_UnitToByte(double x) {
    // Just under 256 per unit, so 1.0 still truncates to 255.
    double y = x * 2251799813685247.0 / 8796093022208.0;
    if (std::isnan(y) || y <= 0.0)
        return 0;
    if (y >= 255.0)
        return 255;
    return static_cast<uint8_t>(y);
}

uint32_t ZR_Color16To8(const uint16_t components[4]) {
    uint32_t packed = 0;
    for (int i = 0; i < 4; i++)
        packed |= uint32_t(components[i] >> 8) << (8 * i);
    return packed;
}

uint32_t ZR_Color32To8(const uint32_t components[4]) {
    uint32_t packed = 0;
    for (int i = 0; i < 4; i++)
        packed |= (components[i] >> 24) << (8 * i);
    return packed;
}

uint32_t ZR_ColorFloatTo8(const double components[4]) {
    uint32_t packed = 0;
    for (int i = 0; i < 4; i++)
        packed |= uint32_t(ZR_UnitToByte(components[i])) << (8 * i);
    return packed;
}

namespace {

uint32_t PackByDepth(const zrcolor *record) {
    switch (record->depth) {
    case 16:
        return ZR_Color16To8(record->components.u16);
    case 32:
        return ZR_Color32To8(record->components.u32);
    case 64:
        return ZR_ColorFloatTo8(record->components.f64);
    default: {
        const uint8_t *b = record->components.u8;
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    }
}

} // namespace

uint32_t ZR_ColorPack(const zrcolor *record) {
    if (!record)
        return 0;
    if (!record->indirect)
        return PackByDepth(record);
    // The player resolves the index; what it gives back is packed by its
    // depth alone, so an indirect answer cannot send this round again.
    zrcolor resolved = {};
    const zrcolor *answer = StubIndexedColor(&resolved, record->components.u32[0]);
    return answer ? PackByDepth(answer) : 0;
}

uint32_t ZR_ColorToNumber(const zrcolor *record) {
    return ZR_ColorPack(record);
}

bool ZR_IsColor(zrvalue value) {
    return ZR_GetItemType(value) == ZR_TYPE_COLOR;
}

zrcolor *ZR_ColorData(zrvalue value) {
    if (!ZR_IsColor(value))
        return nullptr;
    return reinterpret_cast<zrcolor *>(ZR_ItemData(value));
}
