// A stable bottom-up merge sort over an index permutation.
#include <cstdlib>
#include <cstring>

#include "platform/crt.h"

namespace {

// In place, for when the index arrays cannot be had: stable insertion by
// adjacent swaps, each comparison on the elements where they lie.
void InsertionSort(char *base, size_t n, size_t size, int (*compare)(const void *, const void *),
                   char *tmp) {
    for (size_t i = 1; i < n; i++)
        for (size_t j = i; j > 0 && compare(base + (j - 1) * size, base + j * size) > 0; j--) {
            memcpy(tmp, base + j * size, size);
            memcpy(base + j * size, base + (j - 1) * size, size);
            memcpy(base + (j - 1) * size, tmp, size);
        }
}

} // namespace

void PlatformQsort(void *base, size_t n, size_t size, int (*compare)(const void *, const void *)) {
    if (n < 2 || size == 0)
        return;
    char *cells = static_cast<char *>(base);
    // Two permutation arrays of n indices each, from and to, which trade roles after every pass.
    size_t *order = static_cast<size_t *>(malloc(2 * n * sizeof(size_t)));
    char *copy = static_cast<char *>(malloc(n * size));
    if (!order || !copy) {
        free(order);
        char small[64];
        // The swap buffer needs size bytes: the stack buffer when an element fits in 64 bytes,
        // otherwise copy if that allocation succeeded.
        char *tmp = size <= sizeof small ? small : copy;
        if (tmp)
            InsertionSort(cells, n, size, compare, tmp);
        free(copy);
        return;
    }
    size_t *from = order, *to = order + n;
    for (size_t i = 0; i < n; i++)
        from[i] = i;
    // Runs of width 1, 2, 4, ... are merged in pairs. For n=5: width 1 merges [0,1], [2,3] and [4]
    // alone; width 2 merges [0..3] with [4] alone; width 4 merges [0..3] with [4].
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = lo + width < n ? lo + width : n;
            size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            size_t a = lo, b = mid, k = lo;
            while (a < mid && b < hi)
                to[k++] = compare(cells + from[b] * size, cells + from[a] * size) < 0 ? from[b++]
                                                                                      : from[a++];
            while (a < mid)
                to[k++] = from[a++];
            while (b < hi)
                to[k++] = from[b++];
        }
        size_t *t = from;
        from = to;
        to = t;
    }
    // The final permutation is gathered into copy and then written back, so each element moves
    // once.
    for (size_t i = 0; i < n; i++)
        memcpy(copy + i * size, cells + from[i] * size, size);
    memcpy(cells, copy, n * size);
    free(order);
    free(copy);
}
