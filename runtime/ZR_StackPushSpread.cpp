// Spreading a value onto the stack: ARRAYs into their elements (or keys),
// depth first with the first element nearest the top, TIMERs into whole
// milliseconds.
#include "runtime/zrruntime.h"
#include "runtime/zrstack_internal.h"

namespace {

int64_t Pushed(zrspread *run, bool stored, int64_t count) {
    if (!stored) {
        run->full = true;
        return count;
    }
    return count + 1;
}

} // namespace

int64_t ZR_SpreadValue(zrspread *run, zrvalue value, int64_t count, uint8_t skipPlain) {
    if (run->full)
        return count;
    if (ZR_IsTimer(value)) {
        int64_t ms = ZR_FixedToMs(int64_t(ZR_TimerValue(value)), 0);
        bool stored = ZR_StackPushInt(run->instance, ms);
        if (stored)
            run->instance->changed = 1;
        return Pushed(run, stored, count);
    }
    if (ZR_IsArray(value))
        return ZR_SpreadArray(run, value, count);
    if (skipPlain && (run->keys || run->attribs))
        return count;
    return Pushed(run, ZR_StackPush(run->instance, value), count);
}

int64_t ZR_SpreadArray(zrspread *run, zrvalue value, int64_t count) {
    if (run->full)
        return count;
    zrarray *record = ZR_ArrayData(value);
    if (!record) {
        if (run->mode == 1 && ZR_IsArrayIndex(value))
            return Pushed(run, ZR_StackPush(run->instance, value), count);
        return count;
    }
    // Mode 1 keeps ARRAYs whole; so does a nesting deep enough to be a cycle.
    if (run->mode == 1 || run->depth >= ZR_SPREAD_DEPTH_MAX)
        return Pushed(run, ZR_StackPush(run->instance, value), count);
    if ((run->keys || run->attribs) && run->integerKeysOnly &&
        !ZR_ArrayHasIntegerKey(record, run->keys))
        return Pushed(run, ZR_StackPushResult(run->instance, ZR_MakeInt(0)), count);

    run->depth++;
    for (int64_t pos = record->count - 1; pos >= 0 && !run->full; pos--) {
        zrelement *element = ZR_ArrayRecAt(record, pos);
        if (!element)
            continue;
        zrvalue taken;
        if (run->keys) {
            if (element->value == ZR_NULL_HANDLE)
                continue;
            taken = element->key;
        } else if (run->attribs) {
            if (element->attribute == ZR_NULL_HANDLE)
                continue;
            taken = element->key;
        } else {
            taken = element->value;
        }
        count = ZR_SpreadValue(run, taken, count, 0);
    }
    run->depth--;
    return count;
}

int64_t ZR_StackPushSpread(zrinstance *instance, zrvalue value, int64_t count, uint32_t mode,
                           uint8_t keys, uint8_t attribs, uint8_t skipPlain,
                           uint8_t integerKeysOnly) {
    zrspread run = {instance, mode, keys, attribs, integerKeysOnly, false, 0};
    return ZR_SpreadValue(&run, value, count, skipPlain);
}

int64_t ZR_StackPushArray(zrinstance *instance, zrvalue value, int64_t count, uint32_t mode,
                          uint8_t keys, uint8_t attribs, uint8_t integerKeysOnly) {
    zrspread run = {instance, mode, keys, attribs, integerKeysOnly, false, 0};
    return ZR_SpreadArray(&run, value, count);
}

bool ZR_ArrayHasIntegerKey(zrarray *record, uint8_t keys) {
    if (!record)
        return false;
    for (int64_t pos = record->count - 1; pos >= 0; pos--) {
        zrelement *element = ZR_ArrayRecAt(record, pos);
        if (!element)
            continue;
        if ((keys ? element->value : element->attribute) == ZR_NULL_HANDLE)
            continue;
        if (ZR_IsInteger(element->key))
            return true;
    }
    return false;
}
