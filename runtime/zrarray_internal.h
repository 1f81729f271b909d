// Array internals shared between the runtime sources and their tests.
#ifndef ZR_RUNTIME_ZRARRAY_INTERNAL_H
#define ZR_RUNTIME_ZRARRAY_INTERNAL_H

#include <cstdint>

#include "runtime/zrruntime.h"

// The type release of an ARRAYINDEX item: its base and the keys of its steps
// in use (at most ZR_ARRAYINDEX_STEPS, whatever stepCount claims).
void ZR_ArrayIndexFree(zrvalue handle);

// The type releases above and ZR_ArrayFree one step at a time, for a release
// that keeps its own list of the items it is freeing instead of recursing.
// Each step takes the next values the item holds out of it into out (the
// caller releases them, in order) and returns how many; 0 once nothing is
// left, the item then ready to go. *stage starts at 0.
uint32_t ZR_ArrayFreeStep(zrarray *record, uint32_t *stage, zrvalue out[3]);
uint32_t ZR_ArrayIndexFreeStep(zrarrayindex *record, uint32_t *stage, zrvalue out[3]);

// Takes element out of record (it must be record's own): the map loses its
// node and count drops, and a restoring array assigns the value to the
// variable its key names. The key, value and attribute land in out for the
// caller to release.
bool ZR_ArrayElementDetach(zrinstance *instance, zrarray *record, zrelement *element,
                           zrvalue out[3]);

// The "+" and "-" keys of the current store, interned as roots unless they
// are already: ZR_ArrayPut does it at the first put of a store.
void ZR_ArrayEnsureAppendKeys(void);

// Name tables whose slot 0 may hold a dictionary of the current item store.
#define ZR_NAME_TABLE_CACHES 16

#endif
