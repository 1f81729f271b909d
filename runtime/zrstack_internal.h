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

// The ARRAYs of one spreading run known to push nothing, each with the
// deepest level it was spread at: spread again at that level or above it
// gives nothing again (the depth bound, which pushes, is further away), so a
// sub-ARRAY shared many times over costs one visit per level, not one per
// path to it.
class zrspreadmemo {
  public:
    zrspreadmemo() = default;
    zrspreadmemo(const zrspreadmemo &) = delete;
    zrspreadmemo &operator=(const zrspreadmemo &) = delete;
    ~zrspreadmemo();
    bool EmptyAt(const zrarray *record, int32_t depth) const;
    void NoteEmpty(const zrarray *record, int32_t depth);

  private:
    struct Entry {
        const zrarray *record;
        int32_t depth;
    };
    Entry *Slot(const zrarray *record) const;
    bool Grow();

    Entry *entries = nullptr;
    uint64_t capacity = 0; // a power of two, or 0
    uint64_t used = 0;
};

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
    zrspreadmemo empty{};
};

int64_t ZR_SpreadValue(zrspread *run, zrvalue value, int64_t count, uint8_t skipPlain);
int64_t ZR_SpreadArray(zrspread *run, zrvalue value, int64_t count);

#endif
