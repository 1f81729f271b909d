// zlib's allocation hooks on the private heap.
#include "files/zrgzip.h"

#include "runtime/zrruntime.h"

voidpf ZR_ZlibAlloc(voidpf opaque, uInt items, uInt size) {
    (void)opaque;
    uint64_t bytes;
    if (__builtin_mul_overflow(uint64_t(items), uint64_t(size), &bytes))
        return Z_NULL;
    // The heap refuses sizes above its limit by itself.
    return ZR_MemAlloc(bytes);
}

void ZR_ZlibFree(voidpf opaque, voidpf address) {
    (void)opaque;
    ZR_MemFree(address);
}
