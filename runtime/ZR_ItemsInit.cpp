// Making and freeing the item store. Every store starts with the runtime
// command names as root items in command order, so that item n is command n.
#include <atomic>
#include <cstring>

#include "runtime/zrcommandnames.h"
#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

zritemstore ZR_Items;
zritemconstants ZR_ItemConstants;

namespace {

// Outside the store state, which every make and free zeroes.
std::atomic<uint32_t> storeGeneration{0};

} // namespace

uint32_t ZR_ItemsGeneration(void) {
    return storeGeneration.load(std::memory_order_acquire);
}

void ZR_RegisterCommandNames(void) {
    // One lock for them all; each name is a root item in slot order.
    const uint32_t line = __LINE__;
    ZR_Lock(1, __FILE__, line);
    for (uint32_t slot = 1; slot <= ZR_RUNTIME_COMMAND_COUNT; slot++)
        ZR_ItemAddRootName(RuntimeCommandTable[slot], 1);
    ZR_Unlock(1, __FILE__, line);
}

void ZR_ItemsInit(uint8_t makeConstants) {
    // A store still there would otherwise be dropped with everything in it.
    if (ZR_Items.table)
        ZR_ItemsFree();
    storeGeneration.fetch_add(1, std::memory_order_acq_rel);

    const uint32_t line = __LINE__;
    ZR_Lock(1, __FILE__, line);
    memset(&ZR_Items, 0, sizeof ZR_Items);
    ZR_ItemArrayResize(-1, 1);
    // Without a table there is no store, and the command numbering the
    // compiled output depends on could not be made.
    if (!ZR_Items.table)
        ZR_RuntimeOutOfMemory();

    memset(&ZR_ItemConstants, 0, sizeof ZR_ItemConstants);
    ZR_ItemConstants.made = makeConstants;
    if (makeConstants) {
        ZR_ItemConstants.zeroHandle = ZR_ItemAddRootName("0", 1);
        ZR_ItemConstants.oneHandle = ZR_ItemAddRootName("1", 1);
        ZR_ItemConstants.zeroCode = ZR_ValueCode(ZR_ItemConstants.zeroHandle);
        ZR_ItemConstants.oneCode = ZR_ValueCode(ZR_ItemConstants.oneHandle);
    }
    ZR_RegisterCommandNames();
    ZR_Unlock(1, __FILE__, line);

    // The colours make items of their own, which take the lock themselves.
    ZR_ColorsRegister();
}

void ZR_ItemsFree(void) {
    const uint32_t line = __LINE__;
    ZR_Lock(1, __FILE__, line);
    // The index goes first, whole: no item is found by content while the
    // store is dropped.
    for (uint32_t n = 1; n <= ZR_Items.highWater; n++)
        ZR_Items.table[n].bucketPos = 0;
    if (ZR_Items.index)
        memset(ZR_Items.index, 0, uint64_t(ZR_Items.indexSlots) * sizeof(uint64_t));
    ZR_Items.indexCount = 0;
    ZR_Items.indexRemoved = 0;
    // Releases may free items above the one being freed; ZR_ItemFree skips
    // numbers that are free or trimmed away by then.
    for (uint32_t n = ZR_Items.highWater; n >= 1; n--)
        ZR_ItemFreeIndex(ZR_IndexCode(n));
    ZR_ItemKeptTextsFree();
    ZR_MemFreeNull(reinterpret_cast<void **>(&ZR_Items.table));
    ZR_MemFreeNull(reinterpret_cast<void **>(&ZR_Items.index));
    memset(&ZR_Items, 0, sizeof ZR_Items);
    StubItemsFreeHook(0);
    ZR_Unlock(1, __FILE__, line);
}
