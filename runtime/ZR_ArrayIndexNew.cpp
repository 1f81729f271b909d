// ARRAYINDEX items: a stored base[key]{key}... reference.
#include "runtime/zrarray_internal.h"
#include "runtime/zrruntime.h"

namespace {

// Caps stepCount at ZR_ARRAYINDEX_STEPS, so copying and freeing never touch more step slots than
// the record has, even when stepCount is larger.
uint32_t StepsInUse(const zrarrayindex *record) {
    return record->stepCount < ZR_ARRAYINDEX_STEPS ? record->stepCount : ZR_ARRAYINDEX_STEPS;
}

} // namespace

// The base gets its reference only after the item's data is found, so a failed allocation returns
// the null handle and leaves base's count as it was.
zrvalue ZR_ArrayIndexNew(zrvalue base) {
    zrvalue handle = ZR_ItemAddUniq(nullptr, sizeof(zrarrayindex), ZR_TYPE_ARRAYINDEX, 0);
    zrarrayindex *record = ZR_ArrayIndexData(handle);
    if (!record)
        return ZR_NULL_HANDLE;
    record->handle = handle;
    record->base = ZR_ItemAddRef(base);
    return handle;
}

// Each handle the new record holds gets its own reference (the base and the key of every step in
// use), so the copy and the source can later release theirs separately.
zrvalue ZR_ArrayIndexCopy(const zrarrayindex *source) {
    if (!source)
        return ZR_NULL_HANDLE;
    zrvalue handle = ZR_ItemAddUniq(source, sizeof(zrarrayindex), ZR_TYPE_ARRAYINDEX, 0);
    zrarrayindex *record = ZR_ArrayIndexData(handle);
    if (!record)
        return ZR_NULL_HANDLE;
    record->handle = handle;
    ZR_ItemAddRef(record->base);
    for (uint32_t i = 0; i < StepsInUse(record); i++)
        ZR_ItemAddRef(record->steps[i].key);
    return handle;
}

// Stage 0 hands out the base and stage s hands out the key of step s-1, one handle per call,
// clearing the slot. With two steps in use, stages 0, 1 and 2 give three handles and the call at
// stage 3 returns 0.
uint32_t ZR_ArrayIndexFreeStep(zrarrayindex *record, uint32_t *stage, zrvalue out[3]) {
    if (!record || *stage > StepsInUse(record))
        return 0;
    zrvalue *slot = *stage == 0 ? &record->base : &record->steps[*stage - 1].key;
    ++*stage;
    out[0] = *slot;
    *slot = ZR_NULL_HANDLE;
    return 1;
}

void ZR_ArrayIndexFree(zrvalue handle) {
    zrarrayindex *record = ZR_ArrayIndexData(handle);
    uint32_t stage = 0;
    zrvalue held[3];
    // Only held[0] is ever filled here.
    while (ZR_ArrayIndexFreeStep(record, &stage, held))
        ZR_ItemRelease(held[0]);
}
