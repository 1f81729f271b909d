// Inserting and removing cells below the top.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrstack_internal.h"

// Puts value at index i counted from the top, so i cells stay above it: i == 0 is a push, and i
// equal to the depth puts it at the bottom. The reference in value passes to the stack as it was
// handed over.
bool ZR_StackInsertAt(zrinstance *instance, int64_t i, zrvalue value) {
    if (ZR_StackIsFull(instance)) {
        StubRuntimeError(instance, ZR_ERR_STACK_FULL);
        return false;
    }
    if (i < 0 || i > ZR_StackDepthOf(instance)) {
        StubRuntimeError(instance, ZR_ERR_STACK_SHORT);
        return false;
    }
    zrvalue *top = instance->sp - 1;
    // The i cells above the insert point slide one cell toward the new top, opening the cell at i:
    // with i == 2 the old top two cells become the new sp[0] and sp[1], and the value lands in
    // sp[2].
    memmove(top, instance->sp, size_t(i) * sizeof(zrvalue));
    top[i] = value;
    instance->sp = top;
    return true;
}

bool ZR_StackInsertRefAt(zrinstance *instance, int64_t i, zrvalue value) {
    // Checked before the reference is added, so a refused insert changes no
    // count.
    if (ZR_StackIsFull(instance)) {
        StubRuntimeError(instance, ZR_ERR_STACK_FULL);
        return false;
    }
    if (i < 0 || i > ZR_StackDepthOf(instance)) {
        StubRuntimeError(instance, ZR_ERR_STACK_SHORT);
        return false;
    }
    // The reference is added only once both checks have passed; the insert below repeats them on
    // the same stack and so cannot refuse.
    return ZR_StackInsertAt(instance, i, ZR_ItemAddRef(value));
}

// Closes the cell at index i by sliding the i cells above it down one. The cell at i is
// overwritten with no release, so any reference it held is the caller's to handle.
bool ZR_StackRemoveAt(zrinstance *instance, int64_t i) {
    if (!ZR_StackIndexValid(instance, i)) {
        StubRuntimeError(instance, ZR_ERR_STACK_SHORT);
        return false;
    }
    memmove(instance->sp + 1, instance->sp, size_t(i) * sizeof(zrvalue));
    instance->sp++;
    return true;
}

// The cell is emptied before the release, as in the pop, and only then removed.
bool ZR_StackDeleteAt(zrinstance *instance, int64_t i) {
    if (!ZR_StackIndexValid(instance, i)) {
        StubRuntimeError(instance, ZR_ERR_STACK_SHORT);
        return false;
    }
    zrvalue value = instance->sp[i];
    instance->sp[i] = ZR_NULL_HANDLE;
    ZR_ItemRelease(value);
    return ZR_StackRemoveAt(instance, i);
}

// count is the caller's tally of arguments. An empty stack zeroes it, and an index outside
// 0..count-1 deletes nothing.
void ZR_StackDeleteArg(zrinstance *instance, int64_t *count, int64_t i) {
    if (ZR_StackDepthOf(instance) < 1)
        *count = 0;
    if (i >= 0 && i < *count) {
        --*count;
        ZR_StackDeleteAt(instance, i);
    }
}

// Deletes n cells starting k below the top, releasing each, then moves the k cells above them
// down: depth 5, k 1, n 2 releases sp[1] and sp[2], moves sp[0] to sp[2] and leaves depth 3.
void ZR_StackRemoveBelow(zrinstance *instance, int64_t k, int64_t n) {
    if (n < 1)
        return;
    int64_t depth = ZR_StackDepthOf(instance);
    // n > depth - k keeps the run k..k+n-1 inside the stack.
    if (k < 0 || k >= depth || n > depth - k) {
        StubRuntimeError(instance, ZR_ERR_STACK_SHORT);
        return;
    }
    for (int64_t j = k; j < k + n; j++) {
        zrvalue value = instance->sp[j];
        instance->sp[j] = ZR_NULL_HANDLE;
        ZR_ItemRelease(value);
    }
    memmove(instance->sp + n, instance->sp, size_t(k) * sizeof(zrvalue));
    instance->sp += n;
}
