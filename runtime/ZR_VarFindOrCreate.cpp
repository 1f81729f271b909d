// Making variables: in the current frame, the globals' frame or a frame
// further up; a reference name makes its element chain too.
#include "runtime/zrruntime.h"

// The base of an ARRAYINDEX name is made in the given frame, then each step makes its element or
// attribute slot: a[1]{x} makes a, then a[1], then the attribute x of a[1].
zrvalue *ZR_ArrayIndexCreate(zrinstance *instance, zrvalue name, zrvalue *frameSlot) {
    zrarrayindex *reference = ZR_ArrayIndexData(name);
    if (reference)
        name = reference->base;
    zrvalue *slot = ZR_ArrayElementSlot(frameSlot, name);
    if (reference) {
        // At most ZR_ARRAYINDEX_STEPS steps are walked, whatever stepCount claims.
        uint32_t steps =
            reference->stepCount < ZR_ARRAYINDEX_STEPS ? reference->stepCount : ZR_ARRAYINDEX_STEPS;
        for (uint32_t k = 0; k < steps; k++) {
            zrvalue key = reference->steps[k].key;
            slot = reference->steps[k].isAttribute ? ZR_ArrayAttribSlot(slot, key)
                                                   : ZR_ArrayElementSlot(slot, key);
        }
    }
    instance->changed = 1;
    return slot;
}

namespace {

// Frames is an ARRAY keyed by integer level, and the element slot is made when that level has no
// frame yet.
zrvalue *FrameOfLevel(zrinstance *instance, int64_t level) {
    return ZR_ArrayElementSlot(&instance->frames, ZR_MakeInt(level));
}

} // namespace

zrvalue *ZR_VarFindOrCreate(zrinstance *instance, zrvalue name) {
    if (!instance)
        return nullptr;
    zrvalue *frame;
    // Searches from the current level down to 0, creating along any reference chain it follows.
    zrvalue *slot = ZR_VarResolve(instance, name, &frame, 1, ZR_VAR_BUDGET, 1, 0);
    if (slot)
        return slot;
    // Only a name found in no frame is made, and it goes in the current level's frame.
    return ZR_ArrayIndexCreate(instance, name, FrameOfLevel(instance, instance->level));
}

zrvalue *ZR_VarCreateGlobal(zrinstance *instance, zrvalue name) {
    return ZR_ArrayIndexCreate(instance, name, FrameOfLevel(instance, 0));
}

// The resolved name is released once the global slot has been made.
zrvalue *ZR_VarCreateGlobalByValue(zrinstance *instance, zrvalue value) {
    zrvalue name = StubResolveVarName(instance, value);
    zrvalue *slot = ZR_VarCreateGlobal(instance, name);
    ZR_ItemRelease(name);
    return slot;
}

zrvalue *ZR_VarCreateUp(zrinstance *instance, zrvalue name, uint32_t n) {
    // Levels below zero clamp to the globals' frame: at level 2 with n = 5, -3 becomes 0.
    int64_t level = int64_t(instance->level) - int64_t(n);
    return ZR_ArrayIndexCreate(instance, name, FrameOfLevel(instance, level < 0 ? 0 : level));
}
