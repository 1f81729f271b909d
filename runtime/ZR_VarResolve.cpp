// Finding variables: the frame search, names and references, and the chains
// of references. Every resolution and every chain costs one unit of the
// budget, so references whose bases are references in turn end.
#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

zrvalue *ZR_FramesFind(zrinstance *instance, zrvalue name, zrvalue **frameOut, uint8_t strict) {
    if (frameOut)
        *frameOut = nullptr;
    for (int64_t level = instance->level; level >= 0; level--) {
        zrelement *frame = ZR_ArrayGet(&instance->frames, ZR_MakeInt(level), strict);
        if (!frame)
            continue;
        zrelement *slot = ZR_ArrayGet(&frame->value, name, strict);
        if (slot) {
            if (frameOut)
                *frameOut = &frame->value;
            return &slot->value;
        }
    }
    return nullptr;
}

zrvalue *ZR_ItemInlineSlot(zrvalue value) {
    zrtableread section;
    zritem *record = ZR_LiveRecord(value);
    return record && (record->flags & ZR_ITEM_INLINE_SLOT) ? &record->extra : nullptr;
}

namespace {

// A reference the walk held that goes with the walk's release, and whose
// base ARRAY goes with it: the slot the walk ended in may lie in that ARRAY.
bool TakesItsTargetAlong(zrvalue reference) {
    zrtableread section;
    zritem *record = ZR_LiveRecord(reference);
    if (!record || int32_t(record->refCount) > 1 || (record->staticCount & ZR_STATIC_COUNT_MASK))
        return false;
    zrarrayindex *data = ZR_ArrayIndexData(reference);
    zritem *base = data ? ZR_LiveRecord(data->base) : nullptr;
    return base && ZR_IsArray(data->base) && int32_t(base->refCount) <= 1 &&
           (base->staticCount & ZR_STATIC_COUNT_MASK) == 0;
}

// Follows references from a slot, or (slot NULL) from a reference value held
// nowhere, to the slot they end in. Each reference walked is held until the
// end: a step that makes an ARRAY may overwrite the very element that held
// it (a[1] holding a reference to a[1][2][3]).
zrvalue *Chain(zrinstance *instance, zrvalue *slot, zrvalue start, uint8_t create, int32_t budget) {
    if (--budget < 0)
        return nullptr;
    zrvalue held[ZR_VAR_CHAIN_MAX];
    int32_t heldCount = 0;
    zrvalue value = slot ? *slot : start;
    zrvalue *result = nullptr;
    for (;;) {
        bool cycle = false;
        for (int32_t i = 0; i < heldCount && !cycle; i++)
            cycle = held[i] == value;
        if (cycle)
            break;
        zrarrayindex *reference = ZR_ArrayIndexData(value);
        if (!reference) {
            result = slot;
            break;
        }
        if (heldCount == ZR_VAR_CHAIN_MAX)
            break;
        held[heldCount++] = ZR_ItemAddRef(value);

        zrvalue *next;
        if (ZR_IsArray(reference->base))
            next = &reference->base;
        else
            next = ZR_VarResolve(instance, reference->base, nullptr, create, budget, 0, 0);
        uint32_t steps =
            reference->stepCount < ZR_ARRAYINDEX_STEPS ? reference->stepCount : ZR_ARRAYINDEX_STEPS;
        for (uint32_t k = 0; k < steps && next; k++) {
            zrvalue *previous = next;
            zrvalue key = reference->steps[k].key;
            if (!reference->steps[k].isAttribute) {
                zrelement *element = ZR_ArrayGet(previous, key, create);
                next = element ? &element->value : nullptr;
                if (!next && create)
                    next = ZR_ArrayElementSlot(previous, key);
            } else {
                next = ZR_ArrayGetAttrib(previous, key);
                if (!next && create)
                    next = ZR_ArrayAttribSlot(previous, key);
            }
        }
        if (!next)
            break;
        slot = next;
        value = *slot;
    }
    while (heldCount > 0) {
        zrvalue reference = held[--heldCount];
        if (result && TakesItsTargetAlong(reference))
            result = nullptr;
        ZR_ItemRelease(reference);
    }
    return result;
}

} // namespace

zrvalue *ZR_VarResolve(zrinstance *instance, zrvalue name, zrvalue **frameOut, uint8_t create,
                       int32_t budget, uint8_t noFollow, uint8_t chainNoCreate) {
    if (frameOut)
        *frameOut = nullptr;
    if (--budget < 0)
        return nullptr;
    if (ZR_IsItemValue(name) && ZR_ItemLength(name) == 0)
        return nullptr;

    if (ZR_IsArrayIndex(name)) {
        // The reference itself is the starting point; nothing to report.
        return Chain(instance, nullptr, name, chainNoCreate ? 0 : create, budget);
    }
    zrvalue *frame = nullptr;
    zrvalue *slot = ZR_ItemInlineSlot(name);
    if (slot)
        noFollow = 0;
    else
        slot = ZR_FramesFind(instance, name, &frame, create);
    if (!slot)
        return nullptr;
    if (frameOut)
        *frameOut = frame;
    if (!noFollow) {
        if (chainNoCreate)
            create = 0;
        if (ZR_IsArrayIndex(*slot))
            return Chain(instance, slot, 0, create, budget);
    }
    return slot;
}

zrvalue *ZR_ArrayIndexResolve(zrinstance *instance, zrvalue *slot, uint8_t create, int32_t budget) {
    if (!slot)
        return nullptr;
    return Chain(instance, slot, 0, create, budget);
}

zrvalue *ZR_VarFind(zrinstance *instance, zrvalue name, uint8_t create, uint8_t noFollow,
                    uint8_t chainNoCreate) {
    return ZR_VarResolve(instance, name, nullptr, create, ZR_VAR_BUDGET, noFollow, chainNoCreate);
}

zrvalue *ZR_VarFindByValue(zrinstance *instance, zrvalue value, uint8_t create, uint8_t noFollow,
                           uint8_t chainNoCreate) {
    zrvalue name = StubResolveVarName(instance, value);
    zrvalue *slot = ZR_VarFind(instance, name, create, noFollow, chainNoCreate);
    ZR_ItemRelease(name);
    return slot;
}

zrvalue *ZR_VarLookupOrSelf(zrinstance *instance, zrvalue *slot) {
    if (!slot)
        return slot;
    zrvalue *found = ZR_VarFind(instance, *slot, 0, 0, 0);
    return found ? found : slot;
}
