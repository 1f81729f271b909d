// Replacing ARRAY arguments by their elements. An ARRAY is expanded only
// when its elements fit the free cells; the expansions of one call are
// bounded, so an ARRAY that contains itself ends as one value.
#include "runtime/zrruntime.h"

namespace {

int64_t FreeCells(const zrinstance *instance) {
    return instance->sp && instance->spLimit ? int64_t(instance->sp - instance->spLimit) : 0;
}

// Pushes the elements last to first; returns how many were stored.
int64_t PushElements(zrinstance *instance, zrarray *record) {
    int64_t pushed = 0;
    for (int64_t pos = record->count - 1; pos >= 0; pos--) {
        zrelement *element = ZR_ArrayRecAt(record, pos);
        if (!element)
            continue;
        if (!ZR_StackPush(instance, element->value))
            break;
        pushed++;
    }
    return pushed;
}

} // namespace

int64_t ZR_ArgsFlatten(zrinstance *instance, int64_t *count) {
    int64_t expansions = 0;
    bool reported = false;
    int64_t i = 0;
    while (i < *count) {
        zrvalue value = ZR_StackCell(instance, i);
        zrarray *record = ZR_ArrayData(value);
        if (!record || expansions >= ZR_FLATTEN_EXPANSIONS_MAX) {
            i++;
            continue;
        }
        // The deleted cell frees one more.
        if (record->count > FreeCells(instance) + 1) {
            if (!reported)
                StubRuntimeError(instance, ZR_ERR_STACK_FULL);
            reported = true;
            i++;
            continue;
        }
        *ZR_StackSlot(instance, i) = ZR_MakeInt(0); // our reference now
        ZR_StackDeleteArg(instance, count, i);
        *count += PushElements(instance, record);
        ZR_ItemRelease(value);
        expansions++;
    }
    return *count;
}

int64_t ZR_ArgsFlattenTop(zrinstance *instance, int64_t *count, int64_t *budget) {
    int64_t own = ZR_FLATTEN_EXPANSIONS_MAX;
    if (!budget)
        budget = &own;
    while (*count > 0 && *budget > 0) {
        zrvalue value = ZR_StackCell(instance, 0);
        zrarray *record = ZR_ArrayData(value);
        if (!record)
            break;
        *ZR_StackSlot(instance, 0) = ZR_MakeInt(0);
        ZR_StackDropArgs(instance, count);
        *count = PushElements(instance, record);
        ZR_ItemRelease(value);
        *budget -= *count + 1;
    }
    return *count;
}
