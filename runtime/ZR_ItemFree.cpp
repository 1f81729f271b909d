// Freeing an item: its type's release, then its bytes, its index entry and
// its record. Freed numbers are reused newest first; free records at the top
// are trimmed away, lowering the high-water mark.
#include <atomic>
#include <cstring>

#include "platform/win32.h"
#include "runtime/zrarray_internal.h"
#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

namespace {

// The file layer's close calls, once it has registered them. Outside the
// store state, so a new store keeps them.
std::atomic<zrfilerecordclosefn> fileRecordClose{nullptr};
std::atomic<zrfileclosefn> fileValueClose{nullptr};

// Word k of an item's data (its k-th u64), or 0 when the data is shorter.
uint64_t DataWord(const char *data, uint64_t length, uint32_t k) {
    uint64_t word = 0;
    if (length >= (uint64_t(k) + 1) * 8)
        memcpy(&word, data + uint64_t(k) * 8, sizeof word);
    return word;
}

// Address of word k, or NULL when the data is shorter.
void *DataWordAddress(char *data, uint64_t length, uint32_t k) {
    return length >= (uint64_t(k) + 1) * 8 ? data + uint64_t(k) * 8 : nullptr;
}

// A DLLFUNC's record: word 1 the owner instance, word 5 its DLL, word 6 the
// key of the owner's handle table. A DLL's: word 0 the module, an i32 count
// in word 2 and the function handles from word 3 on.
const uint32_t kFuncOwner = 1, kFuncDll = 5, kFuncKey = 6;
const uint32_t kDllModule = 0, kDllCount = 2, kDllList = 3;

zrinstance *FuncOwner(const char *data, uint64_t length) {
    return reinterpret_cast<zrinstance *>(uintptr_t(DataWord(data, length, kFuncOwner)));
}

// Number of list entries the DLL's data really holds.
int64_t DllListCount(const char *data, uint64_t length) {
    int32_t count = int32_t(uint32_t(DataWord(data, length, kDllCount)));
    int64_t room = length / 8 > kDllList ? int64_t(length / 8 - kDllList) : 0;
    return count < 0 ? 0 : (count > room ? room : count);
}

void ReleaseDll(char *data, uint64_t length) {
    FreeLibrary(reinterpret_cast<HMODULE>(uintptr_t(DataWord(data, length, kDllModule))));
    int64_t count = DllListCount(data, length);
    for (int64_t i = 0; i < count; i++) {
        zrvalue function = DataWord(data, length, uint32_t(kDllList + i));
        char *bytes = ZR_IsDllFunc(function) ? ZR_ItemData(function) : nullptr;
        if (!bytes)
            continue;
        uint64_t size = ZR_ItemLength(function);
        ZR_InstTableSet(FuncOwner(bytes, size), DataWord(bytes, size, kFuncKey), 0);
        bytes = ZR_ItemData(function);
        if (!bytes)
            continue;
        size = ZR_ItemLength(function);
        StubOwnerDetach(DataWordAddress(bytes, size, kFuncOwner));
        memset(bytes, 0, size);
    }
}

void ReleaseDllFunc(zrvalue handle, char *data, uint64_t length) {
    ZR_InstTableSet(FuncOwner(data, length), DataWord(data, length, kFuncKey), 0);
    zrvalue dll = DataWord(data, length, kFuncDll);
    if (char *bytes = ZR_IsDll(dll) ? ZR_ItemData(dll) : nullptr) {
        uint64_t size = ZR_ItemLength(dll);
        int64_t count = DllListCount(bytes, size);
        for (int64_t i = 0; i < count; i++) {
            if (DataWord(bytes, size, uint32_t(kDllList + i)) != handle)
                continue;
            char *list = bytes + kDllList * 8;
            memmove(list + i * 8, list + (i + 1) * 8, size_t(count - i - 1) * 8);
            memset(list + (count - 1) * 8, 0, 8);
            uint32_t newCount = uint32_t(count - 1);
            memcpy(bytes + kDllCount * 8, &newCount, sizeof newCount);
            break;
        }
    }
    StubOwnerDetach(DataWordAddress(data, length, kFuncOwner));
}

// What goes with an item of each type before its record does. Runs without
// lock 0: a release may free further items, which lock on their own.
void ReleaseItem(zrvalue handle, uint32_t type, char *data, uint64_t length) {
    switch (type) {
    case ZR_TYPE_INSTANCE:
        StubFreeInstance(handle);
        break;
    case ZR_TYPE_PROGRAM:
        StubFreeProgram(data);
        StubOwnerDetach(DataWordAddress(data, length, 1));
        break;
    case ZR_TYPE_ARRAY:
        ZR_ArrayFree(handle);
        break;
    case ZR_TYPE_ARRAYINDEX:
        ZR_ArrayIndexFree(handle);
        break;
    case ZR_TYPE_IMAGE:
        StubFreeImage(handle);
        break;
    case ZR_TYPE_FONT:
        StubFreeFont(handle);
        break;
    case ZR_TYPE_DLL:
        ReleaseDll(data, length);
        break;
    case ZR_TYPE_DLLFUNC:
        ReleaseDllFunc(handle, data, length);
        break;
    case ZR_TYPE_MEMBUF:
        // The buffer's data item goes outright, whatever its counts.
        ZR_ItemFree(DataWord(data, length, 2));
        break;
    case ZR_TYPE_FILE:
        if (zrfilerecordclosefn close = fileRecordClose.load(std::memory_order_acquire))
            close(reinterpret_cast<zrfile *>(data));
        break;
    case ZR_TYPE_QM:
        if (zrfileclosefn close = fileValueClose.load(std::memory_order_acquire))
            close(DataWord(data, length, 1));
        ZR_ItemRelease(DataWord(data, length, 0));
        break;
    case ZR_TYPE_LAYER:
        StubFreeLayer(handle);
        break;
    case ZR_TYPE_WHEN:
        StubFreeWhen(data);
        break;
    case ZR_TYPE_HOTSPOT:
        StubFreeHotspot(handle);
        break;
    case ZR_TYPE_INPUT:
        StubFreeInput(handle);
        break;
    case ZR_TYPE_IMAGEFADE:
        StubFreeImageFade(handle);
        break;
    case ZR_TYPE_SOUND:
        StubFreeSound(handle);
        break;
    case ZR_TYPE_DATABASE:
        StubFreeDatabase(handle);
        break;
    case ZR_TYPE_SCROLLBOX:
        StubFreeScrollbox(handle);
        break;
    case ZR_TYPE_WEB:
        StubFreeWeb(handle);
        break;
    case ZR_TYPE_WINFONT:
        RemoveFontMemResourceEx(reinterpret_cast<HANDLE>(uintptr_t(DataWord(data, length, 4))));
        ZR_ItemFree(DataWord(data, length, 2));
        break;
    default:
        // STRING, LABEL, STACK, TIMER, COLOR and the other plain types own
        // nothing but their bytes.
        break;
    }
}

// Pushes record n (cleared) on the free list, then trims free records off
// the top. Caller holds lock 0.
void PushAndTrim(uint32_t n) {
    zritem *table = ZR_Items.table;
    uint32_t head = ZR_Items.freeHead;
    if (head && head <= ZR_Items.highWater) {
        table[n].length = head;
        table[head].type = n;
    }
    ZR_Items.freeHead = n;

    while (ZR_Items.highWater > 0) {
        uint32_t top = ZR_Items.highWater;
        zritem *record = &table[top];
        if (record->data || record->refCount || record->staticCount)
            break;
        uint32_t next = uint32_t(record->length);
        uint32_t previous = record->type;
        if (next > top)
            next = 0;
        if (previous > top)
            previous = 0;
        if (previous)
            table[previous].length = next;
        else
            ZR_Items.freeHead = next;
        if (next)
            table[next].type = previous;
        memset(record, 0, sizeof *record);
        ZR_SetStoreHighWater(top - 1);
    }
}

} // namespace

void ZR_ItemsSetFileClose(zrfilerecordclosefn closeRecord, zrfileclosefn closeValue) {
    fileRecordClose.store(closeRecord, std::memory_order_release);
    fileValueClose.store(closeValue, std::memory_order_release);
}

bool ZR_ItemTypeHasRelease(uint32_t type) {
    switch (type) {
    case ZR_TYPE_INSTANCE:
    case ZR_TYPE_PROGRAM:
    case ZR_TYPE_ARRAY:
    case ZR_TYPE_ARRAYINDEX:
    case ZR_TYPE_IMAGE:
    case ZR_TYPE_FONT:
    case ZR_TYPE_DLL:
    case ZR_TYPE_DLLFUNC:
    case ZR_TYPE_MEMBUF:
    case ZR_TYPE_FILE:
    case ZR_TYPE_QM:
    case ZR_TYPE_LAYER:
    case ZR_TYPE_WHEN:
    case ZR_TYPE_HOTSPOT:
    case ZR_TYPE_INPUT:
    case ZR_TYPE_IMAGEFADE:
    case ZR_TYPE_SOUND:
    case ZR_TYPE_DATABASE:
    case ZR_TYPE_SCROLLBOX:
    case ZR_TYPE_WEB:
    case ZR_TYPE_WINFONT:
        return true;
    default:
        return false;
    }
}

void ZR_ItemRecordGiveBack(uint32_t n) {
    memset(&ZR_Items.table[n], 0, sizeof(zritem));
    ZR_Items.liveCount--;
    PushAndTrim(n);
}

namespace {

// The one place in this file that takes lock 0, for the claim and for the
// record's return alike.
const uint32_t kLockLine = __LINE__;

// Marks item n of handle as being freed, takes it out of the index and
// returns n; or 0 when the handle names no item that may go now: none, a
// root, one already on its way (a cycle of references reaching it again
// during its own release) or, with unreferenced set, one that has a
// reference again (a lookup took one after the last went). Under lock 0,
// where lookups count, so none hands out an item once it is claimed.
uint32_t Claim(zrvalue handle, bool unreferenced) {
    // Only handles name items; other values are not looked at.
    if (!ZR_HasHandleTag(handle) || !ZR_StoreTable())
        return 0;
    ZR_Lock(1, __FILE__, kLockLine);
    uint32_t n = 0;
    zritem *record = ZR_LiveRecord(handle);
    if (record && !(record->bits & ZR_ITEM_ROOT) && !(record->flags & ZR_ITEM_BEING_FREED) &&
        (!unreferenced || ZR_Unreferenced(record))) {
        record->flags |= ZR_ITEM_BEING_FREED;
        n = ZR_HandleNumber(handle);
        ZR_ItemIndexRemove(n);
    }
    ZR_Unlock(1, __FILE__, kLockLine);
    return n;
}

// The record's bytes and number go, once its type's release is done.
void GiveBack(uint32_t n) {
    ZR_Lock(1, __FILE__, kLockLine);
    zritem *record = &ZR_Items.table[n];
    ZR_MemFreeNull(reinterpret_cast<void **>(&record->data));
    ZR_Items.liveCount--;
    ZR_ItemIndexRemove(n);
    memset(record, 0, sizeof *record);
    PushAndTrim(n);
    ZR_Unlock(1, __FILE__, kLockLine);
}

bool HoldsItems(uint32_t type) {
    return type == ZR_TYPE_ARRAY || type == ZR_TYPE_ARRAYINDEX;
}

// An ARRAY or ARRAYINDEX on its way out, with the values last taken out of
// it still to be released.
struct Leaving {
    uint32_t number;
    uint32_t type;
    uint32_t stage;
    uint32_t taken;
    uint32_t released;
    zrvalue held[3];
};

// The items a release is freeing, innermost on top. Structures nest without
// bound (a list of two-element ARRAYs as deep as memory allows), so their
// release keeps this list instead of one native frame per level. The order
// is the one a plain recursion gives: whatever an item holds goes before the
// item, in the order its type's release takes it out.
class LeavingList {
  public:
    ~LeavingList() {
        if (items != inline_)
            ZR_MemFree(items);
    }
    bool Push(uint32_t n) {
        if (count == capacity && !Grow())
            return false;
        zrtableread section;
        items[count++] = Leaving{n, ZR_StoreTable()[n].type, 0, 0, 0, {}};
        return true;
    }
    Leaving *Top() { return count ? &items[count - 1] : nullptr; }
    void Pop() { count--; }

  private:
    bool Grow() {
        uint64_t more = uint64_t(capacity) * 2;
        if (more > UINT32_MAX)
            return false;
        auto *grown = static_cast<Leaving *>(ZR_MemAlloc(more * sizeof(Leaving)));
        if (!grown)
            return false;
        memcpy(grown, items, count * sizeof(Leaving));
        if (items != inline_)
            ZR_MemFree(items);
        items = grown;
        capacity = uint32_t(more);
        return true;
    }

    Leaving inline_[32];
    Leaving *items = inline_;
    uint32_t count = 0;
    uint32_t capacity = 32;
};

void FreeClaimed(uint32_t n);

// ZR_ItemRelease, with an ARRAY or ARRAYINDEX that goes joining the list
// rather than being freed on the spot.
void ReleaseInto(LeavingList &list, zrvalue value) {
    uint32_t type;
    {
        zrtableread section;
        zritem *record = ZR_LiveRecord(value);
        if (!record)
            return;
        if (ZR_RefDrop(record) >= 1 || ZR_StaticCount(record) != 0)
            return;
        type = record->type;
    }
    if (!HoldsItems(type)) {
        ZR_ItemFreeUnreferenced(value);
        return;
    }
    uint32_t n = Claim(value, true);
    // Without memory for a longer list, this one item recurses.
    if (n && !list.Push(n))
        FreeClaimed(n);
}

void FreeHolders(uint32_t first) {
    LeavingList list;
    if (!list.Push(first)) {
        FreeClaimed(first);
        return;
    }
    while (Leaving *top = list.Top()) {
        if (top->released < top->taken) {
            // The release may push: top is not used after it.
            ReleaseInto(list, top->held[top->released++]);
            continue;
        }
        zrvalue handle = ZR_MakeHandle(top->number);
        top->released = 0;
        top->taken = top->type == ZR_TYPE_ARRAY
                         ? ZR_ArrayFreeStep(ZR_ArrayData(handle), &top->stage, top->held)
                         : ZR_ArrayIndexFreeStep(ZR_ArrayIndexData(handle), &top->stage, top->held);
        if (top->taken)
            continue;
        uint32_t n = top->number;
        list.Pop();
        GiveBack(n);
    }
}

void FreeClaimed(uint32_t n) {
    uint32_t type;
    char *data;
    uint64_t length;
    {
        zrtableread section;
        const zritem &record = ZR_StoreTable()[n];
        type = record.type;
        data = record.data;
        length = record.length;
    }
    ReleaseItem(ZR_MakeHandle(n), type, data, length);
    GiveBack(n);
}

} // namespace

namespace {

void FreeClaimedItem(uint32_t n) {
    if (!n)
        return;
    uint32_t type;
    {
        zrtableread section;
        type = ZR_StoreTable()[n].type;
    }
    if (HoldsItems(type))
        FreeHolders(n);
    else
        FreeClaimed(n);
}

} // namespace

void ZR_ItemFree(zrvalue handle) {
    FreeClaimedItem(Claim(handle, false));
}

void ZR_ItemFreeUnreferenced(zrvalue handle) {
    FreeClaimedItem(Claim(handle, true));
}

void ZR_ItemFreeIndex(zrcodeword code) {
    ZR_ItemFree(zrvalue(code) << 32);
}
