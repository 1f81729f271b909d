// Pushing and popping single cells, and dropping counted arguments.
#include "runtime/zrruntime.h"
#include "runtime/zrstack_internal.h"

int64_t ZR_StackDepth(const zrinstance *instance) {
    return ZR_StackDepthOf(instance);
}

// Index 0 is the top. An index out of range gives the null handle here, and nullptr from the slot
// form below, with no error reported by either.
zrvalue ZR_StackCell(const zrinstance *instance, int64_t i) {
    return ZR_StackIndexValid(instance, i) ? instance->sp[i] : ZR_StackBadValue();
}

zrvalue *ZR_StackSlot(const zrinstance *instance, int64_t i) {
    return ZR_StackIndexValid(instance, i) ? &instance->sp[i] : ZR_StackBadSlot();
}

// Takes over the reference in value: stored on success, released on a full stack, so the caller's
// reference is gone either way.
bool ZR_StackPushResult(zrinstance *instance, zrvalue value) {
    if (ZR_StackIsFull(instance)) {
        StubRuntimeError(instance, ZR_ERR_STACK_FULL);
        // The reference handed over has nowhere to go.
        ZR_ItemRelease(value);
        return false;
    }
    *--instance->sp = value;
    return true;
}

// Adds a reference of its own, so the caller keeps its reference whatever the outcome.
bool ZR_StackPush(zrinstance *instance, zrvalue value) {
    if (ZR_StackIsFull(instance)) {
        StubRuntimeError(instance, ZR_ERR_STACK_FULL);
        return false;
    }
    *--instance->sp = ZR_ItemAddRef(value);
    return true;
}

bool ZR_StackPushInt(zrinstance *instance, int64_t number) {
    // The push below checks again; a full stack is reported twice.
    if (ZR_StackIsFull(instance))
        StubRuntimeError(instance, ZR_ERR_STACK_FULL);
    return ZR_StackPushResult(instance, ZR_MakeInt(number));
}

// The popped reference passes to the caller. An empty stack is reported and gives the null handle.
zrvalue ZR_StackPopValue(zrinstance *instance) {
    if (ZR_StackDepthOf(instance) < 1) {
        StubRuntimeError(instance, ZR_ERR_STACK_SHORT);
        return ZR_NULL_HANDLE;
    }
    return *instance->sp++;
}

void ZR_StackPopRelease(zrinstance *instance) {
    if (ZR_StackDepthOf(instance) < 1) {
        StubRuntimeError(instance, ZR_ERR_STACK_SHORT);
        return;
    }
    // Emptied before the release, so nothing reached through the release
    // finds the reference a second time.
    zrvalue value = *instance->sp;
    *instance->sp = ZR_NULL_HANDLE;
    ZR_ItemRelease(value);
    instance->sp++;
}

// Zeroing count on an empty stack keeps the caller's tally from outliving the cells it counts.
void ZR_StackDropArg(zrinstance *instance, int64_t *count) {
    if (ZR_StackDepthOf(instance) < 1)
        *count = 0;
    if (*count > 0) {
        --*count;
        ZR_StackPopRelease(instance);
    }
}

// Each drop releases one cell. If the stack empties first, the drop zeroes count and the loop
// ends.
void ZR_StackDropArgs(zrinstance *instance, int64_t *count) {
    if (ZR_StackDepthOf(instance) < 1)
        *count = 0;
    while (*count >= 1)
        ZR_StackDropArg(instance, count);
    *count = 0;
}

// Only the upper bound is enforced: a count above the depth becomes the depth, and a negative one
// stays as it is.
int64_t ZR_StackClampCount(zrinstance *instance, int64_t *count) {
    int64_t depth = ZR_StackDepthOf(instance);
    if (*count > depth)
        *count = depth;
    return *count;
}
