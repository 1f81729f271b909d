// The map's key order, for callers outside the map.
#include "runtime/zrmap_impl.h"

bool ZR_MapKeyLess(zrvalue a, zrvalue b) {
    return ZR_MapKeyCompare(a, b) < 0;
}

bool ZR_MapKeyGreater(zrvalue a, zrvalue b) {
    return ZR_MapKeyCompare(b, a) < 0;
}
