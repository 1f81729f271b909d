// The runtime's tagged value, one 64-bit word (its layout is described in
// runtime/zritems.h), named once for every header that passes values.
#ifndef ZR_RUNTIME_ZRVALUE_H
#define ZR_RUNTIME_ZRVALUE_H

#include <cstdint>

typedef uint64_t zrvalue;

#endif
