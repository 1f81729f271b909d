// Sorting and reversing the arguments, after flattening them.
#include "platform/crt.h"
#include "runtime/zrruntime.h"

// Comparator for PlatformQsort, always returning -1, 0 or 1. Equal cells are equal; if either
// value is a string, both compare as text. Otherwise, if either is float-like, the sign of their
// double difference decides; else they compare as 32-bit integers.
int ZR_ValueCompare(const void *a, const void *b) {
    zrvalue *x = static_cast<zrvalue *>(const_cast<void *>(a));
    zrvalue *y = static_cast<zrvalue *>(const_cast<void *>(b));
    if (*x == *y)
        return 0;
    if (ZR_IsString(*x) || ZR_IsString(*y)) {
        const char *tx = ZR_SlotTextNoInstance(x);
        const char *ty = ZR_SlotTextNoInstance(y);
        int c = ZR_StrCmp(tx, ty);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ZR_IsFloatLike(*x) || ZR_IsFloatLike(*y)) {
        double d = ZR_ValueToDouble(nullptr, *x) - ZR_ValueToDouble(nullptr, *y);
        return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    int32_t i = ZR_ValueToInt32NoInstance(*x), j = ZR_ValueToInt32NoInstance(*y);
    return i < j ? -1 : (i > j ? 1 : 0);
}

// Flattening first puts ARRAY elements among the sorted values. The clamp bounds n before the
// cells from slot 0 are sorted in place, and 0 or 1 values are left as they are.
int64_t ZR_ArgsSort(zrinstance *instance) {
    int64_t n = ZR_StackPopFrame(instance);
    ZR_ArgsFlatten(instance, &n);
    ZR_StackClampCount(instance, &n);
    if (n > 1)
        PlatformQsort(ZR_StackSlot(instance, 0), size_t(n), sizeof(zrvalue), ZR_ValueCompare);
    return n;
}

int64_t ZR_ArgsReverse(zrinstance *instance) {
    int64_t n = ZR_StackPopFrame(instance);
    ZR_ArgsFlatten(instance, &n);
    ZR_StackClampCount(instance, &n);
    // Slot i swaps with slot n-1-i over the first half; with n = 5, slots 0 and 4, then 1 and 3,
    // swap, and slot 2 stays.
    for (int64_t i = 0; i < n / 2; i++) {
        zrvalue *a = ZR_StackSlot(instance, i), *b = ZR_StackSlot(instance, n - 1 - i);
        zrvalue t = *a;
        *a = *b;
        *b = t;
    }
    return n;
}
