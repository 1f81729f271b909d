// Bounded cell access for the stack operations. Depths and indices are
// signed cell counts; no pointer is formed outside [spLimit, spEnd].
#ifndef ZR_RUNTIME_ZRSTACK_INTERNAL_H
#define ZR_RUNTIME_ZRSTACK_INTERNAL_H

#include "runtime/zrruntime.h"

inline int64_t ZR_StackDepthOf(const zrinstance *instance) {
    return instance->sp && instance->spEnd ? int64_t(instance->spEnd - instance->sp) : 0;
}

inline bool ZR_StackIsFull(const zrinstance *instance) {
    return !instance->sp || instance->sp <= instance->spLimit;
}

inline bool ZR_StackIndexValid(const zrinstance *instance, int64_t i) {
    return i >= 0 && i < ZR_StackDepthOf(instance);
}

// One spreading run: the options, and whether a push was refused (no push
// follows one that was).
struct zrspread {
    zrinstance *instance;
    uint32_t mode;
    uint8_t keys;
    uint8_t attribs;
    uint8_t integerKeysOnly;
    bool full;
    int32_t depth;
};

int64_t ZR_SpreadValue(zrspread *run, zrvalue value, int64_t count, uint8_t skipPlain);
int64_t ZR_SpreadArray(zrspread *run, zrvalue value, int64_t count);

#endif
