// Interning: equal bytes of equal type share one item. Plain, fixed
// (static references) and root (caller-owned bytes) additions, and the
// wrappers around them.
#include <cstring>

#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"
#include "runtime/zrstore_internal.h"

namespace {

// Texts kept until the store goes: interned copies of up to kKeptTextMax
// bytes are cut from chunks in turn, each laid out as a heap block's user
// area would be (aligned as the chunk is, sizes in steps of 16 bytes, zero
// to its rounded end). Releasing such
// an item gives nothing back; freeing the store drops the chunks whole.
bool keepTexts = false;
constexpr uint64_t kKeptChunk = 256u << 10;
constexpr uint64_t kKeptTextMax = 4096;
constexpr uint64_t kChunkLink = 16; // the previous chunk's address, padded
unsigned char *keptChunk = nullptr; // the newest chunk, linked to the older
uint64_t keptUsed = 0;
// Bytes the caller lends for the store's life (ZR_ItemsBorrowTexts).
const char *lentBegin = nullptr;
const char *lentEnd = nullptr;

// A zeroed area for a text of length bytes, or null to copy it the usual
// way. Under lock 0.
char *KeptArea(uint64_t length) {
    if (!keepTexts || length > kKeptTextMax)
        return nullptr;
    uint64_t size = ZR_MemBlockSize(length + 4) - 16;
    if (!keptChunk || keptUsed + size > kKeptChunk) {
        auto *chunk = static_cast<unsigned char *>(ZR_MemAlloc(kKeptChunk));
        if (!chunk)
            return nullptr;
        memcpy(chunk, &keptChunk, sizeof keptChunk);
        keptChunk = chunk;
        keptUsed = kChunkLink;
    }
    char *area = reinterpret_cast<char *>(keptChunk + keptUsed);
    keptUsed += size;
    return area;
}

// Copies the bytes into record n (length bytes and at least four zero
// bytes) and indexes it. 0 when the copy could not be had: the record is
// given back.
uint32_t InsertCopy(uint32_t n, const void *data, const zritem *key, int64_t found) {
    const char *bytes = static_cast<const char *>(data);
    char *copy = nullptr;
    if (keepTexts && bytes >= lentBegin && bytes < lentEnd &&
        key->length + 4 <= uint64_t(lentEnd - bytes) &&
        memcmp(bytes + key->length, "\0\0\0\0", 4) == 0)
        copy = const_cast<char *>(bytes);
    else if ((copy = KeptArea(key->length)) != nullptr)
        memcpy(copy, data, key->length);
    else
        copy = static_cast<char *>(ZR_MemAllocCopy(data, key->length, key->length + 4));
    if (!copy) {
        ZR_ItemRecordGiveBack(n);
        return 0;
    }
    ZR_Items.table[n].data = copy;
    ZR_ItemIndexInsert(-found, n, key, 1);
    return n;
}

// Under lock 0: the equal item's number, or a new item's holding a copy of
// the bytes; 0 when memory ran out.
uint32_t FindOrInsertCopy(const void *data, int64_t length, uint32_t type) {
    zritem key;
    int64_t found = ZR_ItemFind(data, length, type, &key);
    if (found > 0)
        return uint32_t(found);
    uint32_t n = ZR_GetNextFree(1);
    return n ? InsertCopy(n, data, &key, found) : 0;
}

} // namespace

void ZR_ItemsKeepTexts(uint8_t on) {
    keepTexts = on != 0;
}

void ZR_ItemsBorrowTexts(const void *begin, const void *end) {
    lentBegin = static_cast<const char *>(begin);
    lentEnd = static_cast<const char *>(end);
}

void ZR_ItemKeptTextsFree(void) {
    lentBegin = lentEnd = nullptr;
    while (keptChunk) {
        unsigned char *older;
        memcpy(&older, keptChunk, sizeof older);
        ZR_MemFree(keptChunk);
        keptChunk = older;
    }
    keptUsed = 0;
}

zrvalue ZR_ItemAdd(const void *data, int64_t length, uint32_t type, uint8_t locked) {
    if (!data || !ZR_StoreTable())
        return ZR_NullHandle();
    // With the constants made, "0" and "1" are always those root items,
    // whatever the type asked for; nothing is counted.
    if (length == 1 && ZR_ItemConstants.made) {
        char c = *static_cast<const char *>(data);
        if (c == '0')
            return ZR_ItemConstants.zeroHandle;
        if (c == '1')
            return ZR_ItemConstants.oneHandle;
    }
    if (length < 0)
        length = 0;

    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(locked, __FILE__, line);
    uint32_t n = FindOrInsertCopy(data, length, type);
    if (n)
        ZR_RefAdd(&ZR_Items.table[n]);
    ZR_StoreUnlock(wasLocked, __FILE__, line);
    return ZR_MakeHandle(n);
}

zrvalue ZR_ItemAddFixed(const void *data, int64_t length, uint32_t type, uint8_t locked) {
    if (!data || !ZR_StoreTable())
        return ZR_NullHandle();
    if (length < 0)
        length = 0;

    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(locked, __FILE__, line);
    uint32_t n = FindOrInsertCopy(data, length, type);
    if (n) {
        zritem *record = &ZR_Items.table[n];
        if (!(record->bits & ZR_ITEM_ROOT))
            record->bits |= ZR_ITEM_FIXED;
        // Only the low 14 bits count; the top two are not the count's.
        ZR_StaticAdd(record, 1);
    }
    ZR_StoreUnlock(wasLocked, __FILE__, line);
    return ZR_MakeHandle(n);
}

zrvalue ZR_ItemAddRoot(const void *data, int64_t length, uint32_t type, uint8_t locked) {
    if (!data || !ZR_StoreTable())
        return ZR_NullHandle();
    if (length < 0)
        length = 0;

    const uint32_t line = __LINE__;
    uint8_t wasLocked = ZR_StoreLock(locked, __FILE__, line);
    zritem key;
    int64_t found = ZR_ItemFind(data, length, type, &key);
    uint32_t n;
    if (found > 0) {
        n = uint32_t(found);
        zritem *record = &ZR_Items.table[n];
        if (!(record->bits & ZR_ITEM_ROOT)) {
            // The item keeps its number and takes the caller's bytes; its
            // own copy goes (unless the caller handed that very copy back).
            if (record->data != data)
                ZR_MemFree(record->data);
            record->data = static_cast<char *>(const_cast<void *>(data));
            record->bits = uint8_t((record->bits & ~ZR_ITEM_FIXED) | ZR_ITEM_ROOT);
        }
    } else {
        n = ZR_GetNextFree(1);
        if (n) {
            ZR_Items.table[n].data = static_cast<char *>(const_cast<void *>(data));
            ZR_ItemIndexInsert(-found, n, &key, 1);
            ZR_Items.table[n].bits |= ZR_ITEM_ROOT;
        }
    }
    ZR_StoreUnlock(wasLocked, __FILE__, line);
    return ZR_MakeHandle(n);
}

zrvalue ZR_ItemFindRef(const void *data, int64_t length, uint32_t type) {
    if (!data)
        return ZR_ZeroValue();
    // A lookup that hands out a reference counts under lock 0, where an item
    // whose last reference went is claimed for freeing.
    const uint32_t line = __LINE__;
    ZR_Lock(1, __FILE__, line);
    zritem key;
    int64_t found = ZR_ItemFind(data, length, type, &key);
    if (found > 0)
        ZR_RefAdd(&ZR_Items.table[found]);
    ZR_Unlock(1, __FILE__, line);
    return found > 0 ? ZR_MakeHandle(uint32_t(found)) : ZR_ZeroValue();
}

// ---------------------------------------------------------------------------
// Wrappers
// ---------------------------------------------------------------------------

zrvalue ZR_ItemAddText(const char *text, int64_t length, uint8_t locked) {
    return ZR_ItemAdd(text, length, ZR_TYPE_STRING, locked);
}

zrvalue ZR_ItemAddCString(const char *text, uint8_t locked) {
    if (!text)
        return ZR_NullHandle();
    return ZR_ItemAdd(text, int64_t(strlen(text)), ZR_TYPE_STRING, locked);
}

zrvalue ZR_ItemAddInt(int64_t number) {
    char text[32];
    int64_t length = ZR_IntToText(text, number);
    return ZR_ItemAdd(text, length, ZR_TYPE_STRING, 0);
}

zrvalue ZR_ItemAddRootName(const char *text, uint8_t locked) {
    if (!text)
        return ZR_NullHandle();
    return ZR_ItemAddRoot(text, int64_t(strlen(text)), ZR_TYPE_STRING, locked);
}

zrcodeword ZR_TextCode(const void *data, int64_t length, uint32_t type, uint8_t locked) {
    return ZR_ValueCode(ZR_ItemAdd(data, length, type, locked));
}

zrcodeword ZR_StringTextCode(const char *text, int64_t length, uint8_t locked) {
    return ZR_TextCode(text, length, ZR_TYPE_STRING, locked);
}

zrcodeword ZR_StringCode(const char *text, uint8_t locked) {
    if (!text)
        return ZR_NullCode();
    return ZR_TextCode(text, int64_t(strlen(text)), ZR_TYPE_STRING, locked);
}
