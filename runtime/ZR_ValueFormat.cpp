// The text of any value into a caller's buffer, cut to fit. Arrays and
// array references print their parts; they may contain themselves, so
// nesting is bounded in depth and every part gets only the room left.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrvalues_internal.h"

namespace {

const int kMaxDepth = 256;

// Writes into buffer[0 .. size - 1], always leaving room for the zero.
struct zrtextout {
    char *buffer;
    int64_t size;
    int64_t length;
};

int64_t Room(const zrtextout &out) {
    return out.size - 1 - out.length;
}

void Put(zrtextout &out, const char *text, int64_t n) {
    int64_t room = Room(out);
    if (n > room)
        n = room;
    if (n <= 0)
        return;
    memcpy(out.buffer + out.length, text, static_cast<size_t>(n));
    out.length += n;
    out.buffer[out.length] = 0;
}

void PutChar(zrtextout &out, char c) {
    Put(out, &c, 1);
}

void Format(zrinstance *instance, zrtextout &out, zrvalue value, int depth);

// A nested value written at the end of what is there, with the room left.
void PutValue(zrinstance *instance, zrtextout &out, zrvalue value, int depth) {
    if (Room(out) <= 0)
        return;
    zrtextout inner = {out.buffer + out.length, Room(out) + 1, 0};
    Format(instance, inner, value, depth);
    out.length += inner.length;
}

void PutInteger(zrtextout &out, int64_t number) {
    char text[32];
    Put(out, text, ZR_IntToText(text, number));
}

void PutArrayIndex(zrinstance *instance, zrtextout &out, const zrarrayindex *record, int depth) {
    PutValue(instance, out, record->base, depth + 1);
    uint32_t steps =
        record->stepCount < ZR_ARRAYINDEX_STEPS ? record->stepCount : ZR_ARRAYINDEX_STEPS;
    for (uint32_t i = 0; i < steps && Room(out) > 0; i++) {
        bool attribute = record->steps[i].isAttribute != 0;
        PutChar(out, attribute ? '{' : '[');
        PutValue(instance, out, record->steps[i].key, depth + 1);
        PutChar(out, attribute ? '}' : ']');
    }
}

void PutArray(zrinstance *instance, zrtextout &out, const zrarray *record, int depth) {
    if (ZR_IsString(record->label)) {
        zrvalue label = record->label;
        Put(out, ZR_ItemData(label),
            static_cast<int64_t>(strnlen(ZR_ItemData(label), ZR_ItemLength(label))));
        PutChar(out, ':');
    }
    PutChar(out, '(');
    // Position order is list order. Following the links costs one step per
    // element however the nested values move the array's cursor (an array
    // may print itself).
    for (zrmapnode<zrelement> *node = record->elements.first; node && Room(out) > 0;
         node = node->next) {
        if (node != record->elements.first)
            PutChar(out, ',');
        PutValue(instance, out, node->payload.value, depth + 1);
    }
    PutChar(out, ')');
}

void PutMeasure(zrtextout &out, const zrmeasure *record) {
    char text[ZR_MEASURE_TEXT_MAX];
    int64_t n = ZR_MeasureFormat(record, text, 0);
    if (n == 0)
        n = ZR_MeasureFormat(record, text, 1);
    Put(out, text, n);
}

// Any other item, and floats: the text a slot converts to.
void PutSlotText(zrinstance *instance, zrtextout &out, zrvalue value) {
    zrvalue slot = ZR_IsFloat(value) ? value : ZR_ItemAddRef(value);
    const char *text = ZR_SlotText(instance, &slot);
    if (text) {
        uint64_t n = ZR_SlotLength(&slot);
        int64_t room = Room(out);
        if (n > static_cast<uint64_t>(room))
            n = static_cast<uint64_t>(room);
        Put(out, text, static_cast<int64_t>(strnlen(text, n)));
    }
    ZR_SlotRelease(&slot);
}

void Format(zrinstance *instance, zrtextout &out, zrvalue value, int depth) {
    out.buffer[0] = 0;
    if (depth > kMaxDepth)
        return;
    switch (ZR_GetItemType(value)) {
    case ZR_TYPE_COLOR:
    case ZR_TYPE_TIMER:
        PutInteger(out, ZR_ValueToInt64(instance, value));
        return;
    case ZR_TYPE_ARRAYINDEX:
        if (const zrarrayindex *record = ZR_ArrayIndexData(value))
            PutArrayIndex(instance, out, record, depth);
        return;
    case ZR_TYPE_ARRAY:
        if (const zrarray *record = ZR_ArrayData(value))
            PutArray(instance, out, record, depth);
        return;
    case ZR_TYPE_MEASURE:
        if (const zrmeasure *record = ZR_MeasureData(value))
            PutMeasure(out, record);
        return;
    default:
        break;
    }
    if (ZR_IsInteger(value)) {
        PutInteger(out, static_cast<int64_t>(value));
        return;
    }
    if (static_cast<uint32_t>(value >> 32) == ZR_TAIL_HIGH) {
        Put(out, "_TAIL", 5);
        return;
    }
    if (ZR_IsNullHandleKind(value)) {
        Put(out, "NULLT", 5);
        return;
    }
    // A handle of no live item prints nothing.
    if (ZR_IsFloat(value) || ZR_ItemData(value))
        PutSlotText(instance, out, value);
}

} // namespace

int64_t ZR_ValueFormat(zrinstance *instance, char *buffer, zrvalue value, int64_t size) {
    if (!buffer || size < 1)
        return 0;
    zrtextout out = {buffer, size, 0};
    Format(instance, out, value, 1);
    return out.length;
}
