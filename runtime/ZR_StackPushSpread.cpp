// Spreading a value onto the stack: ARRAYs into their elements (or keys),
// depth first with the first element nearest the top, TIMERs into whole
// milliseconds.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrstack_internal.h"

namespace {

// A refused push marks the run full, which stops every later spread in this run. count rises only
// for a stored cell.
int64_t Pushed(zrspread *run, bool stored, int64_t count) {
    if (!stored) {
        run->full = true;
        return count;
    }
    return count + 1;
}

} // namespace

zrspreadmemo::~zrspreadmemo() {
    ZR_MemFree(entries);
}

// Linear probing from a multiplicative hash of the record address. The mask needs capacity to be a
// power of two, which 64 and its doublings are. NoteEmpty keeps the table at most half full, so
// the probe always meets a free entry or the record.
zrspreadmemo::Entry *zrspreadmemo::Slot(const zrarray *record) const {
    uint64_t mask = capacity - 1;
    uint64_t i = (uint64_t(reinterpret_cast<uintptr_t>(record)) >> 4) * 0x9E3779B97F4A7C15ull;
    for (i >>= 20;; i++) {
        Entry *entry = &entries[i & mask];
        if (!entry->record || entry->record == record)
            return entry;
    }
}

// An ARRAY that pushed nothing when spread from depth d also pushes nothing from any shallower
// depth, because reaching the depth limit would itself have pushed. Hence the test depth <=
// entry->depth.
bool zrspreadmemo::EmptyAt(const zrarray *record, int32_t depth) const {
    if (!capacity)
        return false;
    const Entry *entry = Slot(record);
    return entry->record && depth <= entry->depth;
}

// On allocation failure the old table stays as it is. On success every entry is placed again under
// the new mask.
bool zrspreadmemo::Grow() {
    uint64_t more = capacity ? capacity * 2 : 64;
    auto *grown = static_cast<Entry *>(ZR_MemAlloc(more * sizeof(Entry)));
    if (!grown)
        return false;
    memset(grown, 0, more * sizeof(Entry));
    Entry *old = entries;
    uint64_t oldCapacity = capacity;
    entries = grown;
    capacity = more;
    for (uint64_t i = 0; i < oldCapacity; i++)
        if (old[i].record)
            *Slot(old[i].record) = old[i];
    ZR_MemFree(old);
    return true;
}

// Keeps the deepest depth at which the ARRAY was found empty, which is the widest range EmptyAt
// then covers.
void zrspreadmemo::NoteEmpty(const zrarray *record, int32_t depth) {
    // Without memory for the note the ARRAY is spread again next time.
    if ((used + 1) * 2 > capacity && !Grow())
        return;
    Entry *entry = Slot(record);
    if (!entry->record) {
        entry->record = record;
        entry->depth = depth;
        used++;
    } else if (depth > entry->depth) {
        entry->depth = depth;
    }
}

// Returns count plus the cells pushed. A TIMER becomes a new integer of its whole milliseconds.
// With skipPlain, other plain values are dropped when keys or attributes are asked for.
int64_t ZR_SpreadValue(zrspread *run, zrvalue value, int64_t count, uint8_t skipPlain) {
    if (run->full)
        return count;
    if (ZR_IsTimer(value)) {
        int64_t ms = ZR_FixedToMs(int64_t(ZR_TimerValue(value)), 0);
        bool stored = ZR_StackPushInt(run->instance, ms);
        if (stored)
            run->instance->changed = 1;
        return Pushed(run, stored, count);
    }
    if (ZR_IsArray(value))
        return ZR_SpreadArray(run, value, count);
    if (skipPlain && (run->keys || run->attribs))
        return count;
    return Pushed(run, ZR_StackPush(run->instance, value), count);
}

int64_t ZR_SpreadArray(zrspread *run, zrvalue value, int64_t count) {
    if (run->full)
        return count;
    zrarray *record = ZR_ArrayData(value);
    // A value with no ARRAY record pushes nothing, except an ARRAY index in mode 1, which is
    // pushed whole.
    if (!record) {
        if (run->mode == 1 && ZR_IsArrayIndex(value))
            return Pushed(run, ZR_StackPush(run->instance, value), count);
        return count;
    }
    // Mode 1 keeps ARRAYs whole; so does a nesting deep enough to be a cycle.
    if (run->mode == 1 || run->depth >= ZR_SPREAD_DEPTH_MAX)
        return Pushed(run, ZR_StackPush(run->instance, value), count);
    // With integerKeysOnly, an ARRAY with no integer key among the elements that would be taken is
    // replaced by a single integer 0.
    if ((run->keys || run->attribs) && run->integerKeysOnly &&
        !ZR_ArrayHasIntegerKey(record, run->keys))
        return Pushed(run, ZR_StackPushResult(run->instance, ZR_MakeInt(0)), count);

    // A record already known to push nothing from this depth is not walked again.
    if (run->empty.EmptyAt(record, run->depth))
        return count;
    int64_t before = count;
    run->depth++;
    // Walking from the last element pushes it first, so the first element ends nearest the top.
    // The loop stops as soon as a push is refused.
    for (int64_t pos = record->count - 1; pos >= 0 && !run->full; pos--) {
        zrelement *element = ZR_ArrayRecAt(record, pos);
        if (!element)
            continue;
        zrvalue taken;
        // Keys mode takes the key of each element that has a value. Attribute mode takes the key,
        // not the attribute, of each element that has an attribute.
        if (run->keys) {
            if (element->value == ZR_NULL_HANDLE)
                continue;
            taken = element->key;
        } else if (run->attribs) {
            if (element->attribute == ZR_NULL_HANDLE)
                continue;
            taken = element->key;
        } else {
            taken = element->value;
        }
        // Elements are spread with skipPlain off, so plain values found inside an ARRAY are always
        // pushed.
        count = ZR_SpreadValue(run, taken, count, 0);
    }
    run->depth--;
    // Nothing was pushed and nothing was refused: the ARRAY is noted at the depth it was spread
    // from, which the decrement has just restored.
    if (count == before && !run->full)
        run->empty.NoteEmpty(record, run->depth);
    return count;
}

// The memo of empty ARRAYs lives only for this call; its destructor frees the table when run goes
// out of scope.
int64_t ZR_StackPushSpread(zrinstance *instance, zrvalue value, int64_t count, uint32_t mode,
                           uint8_t keys, uint8_t attribs, uint8_t skipPlain,
                           uint8_t integerKeysOnly) {
    zrspread run = {instance, mode, keys, attribs, integerKeysOnly, false, 0};
    return ZR_SpreadValue(&run, value, count, skipPlain);
}

// Starts at the ARRAY itself, so there is no skipPlain choice at the first level.
int64_t ZR_StackPushArray(zrinstance *instance, zrvalue value, int64_t count, uint32_t mode,
                          uint8_t keys, uint8_t attribs, uint8_t integerKeysOnly) {
    zrspread run = {instance, mode, keys, attribs, integerKeysOnly, false, 0};
    return ZR_SpreadArray(&run, value, count);
}

// Looks only at the elements the spread would take: with keys, those holding a value; otherwise,
// those holding an attribute.
bool ZR_ArrayHasIntegerKey(zrarray *record, uint8_t keys) {
    if (!record)
        return false;
    for (int64_t pos = record->count - 1; pos >= 0; pos--) {
        zrelement *element = ZR_ArrayRecAt(record, pos);
        if (!element)
            continue;
        if ((keys ? element->value : element->attribute) == ZR_NULL_HANDLE)
            continue;
        if (ZR_IsInteger(element->key))
            return true;
    }
    return false;
}
