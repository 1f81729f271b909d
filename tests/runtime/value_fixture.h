// The store fixture with readers of item records, for the value and value
// text tests.
#ifndef ZR_TESTS_RUNTIME_VALUE_FIXTURE_H
#define ZR_TESTS_RUNTIME_VALUE_FIXTURE_H

#include <string>

#include "store_fixture.h"

class ValueStoreTest : public ItemStoreTest {
  protected:
    static int32_t Refs(zrvalue handle) { return int32_t(ItemRecord(handle).refCount); }
    static bool Live(zrvalue handle) { return ZR_ItemData(handle) != nullptr; }
    static bool Interned(zrvalue handle) { return ItemRecord(handle).bucketPos != 0; }
    static std::string Text(zrvalue handle) {
        const char *data = ZR_ItemData(handle);
        return data ? std::string(data, ZR_ItemLength(handle)) : std::string("<dead>");
    }
    static zrvalue Str(const char *text) { return ZR_ItemAddCString(text, 0); }
};

#endif
