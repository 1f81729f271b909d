// Reading item records directly, for tests of code built on the item store.
#ifndef ZR_TESTS_RUNTIME_STORE_PROBE_H
#define ZR_TESTS_RUNTIME_STORE_PROBE_H

#include <string>

#include "runtime/zrruntime.h"
#include "tests/runtime/store_fixture.h"

namespace probe {

inline uint32_t Number(zrvalue handle) {
    return NumberOf(handle);
}
inline const zritem &Record(uint32_t number) {
    return ZR_Items.table[number];
}
inline const zritem &Record(zrvalue handle) {
    return ItemRecord(handle);
}
inline int32_t Refs(zrvalue handle) {
    return int32_t(ItemRecord(handle).refCount);
}
inline bool IsFree(uint32_t number) {
    return ZR_Items.table[number].data == nullptr;
}
inline bool IsRoot(uint32_t number) {
    return (Record(number).bits & ZR_ITEM_ROOT) != 0;
}
inline std::string Text(uint32_t number) {
    const zritem &r = Record(number);
    return r.data ? std::string(r.data, r.length) : std::string();
}
inline zrvalue String(const char *text) {
    return ZR_ItemAddCString(text, 0);
}

} // namespace probe

// A fresh compiler store per test.
using StoreTest = ItemStoreTest;

#endif
