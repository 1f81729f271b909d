// Array internals shared between the runtime sources and their tests.
#ifndef ZR_RUNTIME_ZRARRAY_INTERNAL_H
#define ZR_RUNTIME_ZRARRAY_INTERNAL_H

#include <cstdint>

#include "runtime/zrruntime.h"

// The type release of an ARRAYINDEX item: its base and the keys of its steps
// in use (at most ZR_ARRAYINDEX_STEPS, whatever stepCount claims).
void ZR_ArrayIndexFree(zrvalue handle);

// Name tables whose slot 0 may hold a dictionary of the current item store.
#define ZR_NAME_TABLE_CACHES 16

#endif
