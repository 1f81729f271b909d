// Reordering cells in place: no reference count changes and no free cell
// needed.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrstack_internal.h"

namespace {

void Swap(zrvalue *cells, int64_t a, int64_t b) {
    zrvalue t = cells[a];
    cells[a] = cells[b];
    cells[b] = t;
}

} // namespace

void ZR_StackReverseTop(zrinstance *instance, int32_t n) {
    if (n < 2)
        return;
    // Swapping with cells below the bottom would lose values.
    if (n > ZR_StackDepthOf(instance)) {
        StubRuntimeError(instance, ZR_ERR_STACK_SHORT);
        return;
    }
    for (int32_t i = 0; i < n / 2; i++)
        Swap(instance->sp, i, n - 1 - i);
}

void ZR_StackReverse(zrinstance *instance, int64_t start) {
    if (start < 0) {
        StubRuntimeError(instance, ZR_ERR_STACK_SHORT);
        return;
    }
    // A missing marker gives a count of 0, so n <= 0 and nothing moves.
    int64_t n = ZR_StackArgCount(instance) - start;
    for (int64_t i = 0; i < (n + 1) / 2; i++) {
        int64_t a = start + i, b = start + n - 1 - i;
        if (a < b)
            Swap(instance->sp, a, b);
    }
}

void ZR_StackInterleave(zrinstance *instance, int64_t start) {
    if (start < 0) {
        StubRuntimeError(instance, ZR_ERR_STACK_SHORT);
        return;
    }
    int64_t n = ZR_StackArgCount(instance) - start;
    int64_t h = (n + 1) / 2;
    // Each value of the second half rotates up to its place behind the
    // first-half value it follows: the cells between move down one.
    zrvalue *cells = instance->sp + (n > 0 ? start : 0);
    for (int64_t i = h, d = 1; i < n; i++, d += 2) {
        zrvalue value = cells[i];
        memmove(cells + d + 1, cells + d, size_t(i - d) * sizeof(zrvalue));
        cells[d] = value;
    }
}
