// The runtime's six locks: critical sections chosen by a bit mask, taken in
// ascending and released in descending slot order, with a record per call
// site of how many locks it holds.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/win32.h"
#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"

namespace {

// Built at compile time, so there is no first-use set-up to race on.
constexpr zrlockmasktable BuildMaskTable() {
    zrlockmasktable table{};
    for (int mask = 0; mask < ZR_LOCK_MASKS; mask++)
        for (int lock = 0; lock < ZR_LOCK_USED; lock++)
            if (mask & (1 << lock))
                table.entry[mask].slot[table.entry[mask].count++] = lock;
    return table;
}

constexpr zrlockmasktable kMaskTable = BuildMaskTable();
static_assert(kMaskTable.entry[5].count == 2 && kMaskTable.entry[5].slot[0] == 0 &&
                  kMaskTable.entry[5].slot[1] == 2,
              "mask 5 holds locks 0 and 2");

// Initialising and deleting sections happen under this one mutex, so two
// threads never initialise the same section.
std::mutex sectionMutex;

// Site records are appended under this mutex and never change afterwards
// (apart from holdCount), so lookups read them without it.
std::mutex siteMutex;

#define ZR_SLOT(i)                                                                                 \
    { {0}, {}, 0, 1u << (i) }

void EnsureSection(zrlock &slot) {
    if (slot.initialised.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(sectionMutex);
    if (!slot.initialised.load(std::memory_order_relaxed)) {
        InitializeCriticalSection(&slot.section);
        slot.initialised.store(1, std::memory_order_release);
    }
}

// Counts are approximate under contention by design; the atomic add only
// keeps concurrent updates well defined.
void AddHold(zrlocksite *site, int32_t delta) {
    __atomic_fetch_add(&site->holdCount, uint32_t(delta), __ATOMIC_RELAXED);
}

zrlocksite *FindSite(const char *name, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        if (strcmp(ZR_LockSites[i].name, name) == 0)
            return &ZR_LockSites[i];
    return nullptr;
}

// Raised whenever the site table is emptied, so that remembered sites of an
// older table are not taken.
std::atomic<uint32_t> siteEpoch{1};

// Each thread remembers the record of the call sites it went through, by
// the site's file text address and line: formatting and searching the name
// happens once per site and thread, not on every lock.
struct RememberedSite {
    const char *file;
    uint32_t line;
    uint32_t epoch;
    zrlocksite *site;
};
const uint32_t kRemembered = 256;
thread_local RememberedSite remembered[kRemembered];

zrlocksite *RecordOf(uint32_t mask, const char *file, uint32_t line) {
    uint32_t epoch = siteEpoch.load(std::memory_order_relaxed);
    uintptr_t key = reinterpret_cast<uintptr_t>(file) ^ (uintptr_t(line) * 0x9E3779B1u);
    RememberedSite &slot = remembered[(key ^ (key >> 11)) % kRemembered];
    if (slot.file == file && slot.line == line && slot.epoch == epoch)
        return slot.site;
    zrlocksite *site = ZR_LockSiteRecord(mask, file, line);
    slot = {file, line, epoch, site};
    return site;
}

} // namespace

zrlock ZR_LockSlots[ZR_LOCK_SLOTS] = {
    ZR_SLOT(0),  ZR_SLOT(1),  ZR_SLOT(2),  ZR_SLOT(3),  ZR_SLOT(4),  ZR_SLOT(5),  ZR_SLOT(6),
    ZR_SLOT(7),  ZR_SLOT(8),  ZR_SLOT(9),  ZR_SLOT(10), ZR_SLOT(11), ZR_SLOT(12), ZR_SLOT(13),
    ZR_SLOT(14), ZR_SLOT(15), ZR_SLOT(16), ZR_SLOT(17), ZR_SLOT(18), ZR_SLOT(19), ZR_SLOT(20),
    ZR_SLOT(21), ZR_SLOT(22), ZR_SLOT(23), ZR_SLOT(24), ZR_SLOT(25), ZR_SLOT(26), ZR_SLOT(27),
    ZR_SLOT(28), ZR_SLOT(29), ZR_SLOT(30), ZR_SLOT(31),
};

const zrlockmasktable ZR_LockMasks = kMaskTable;

zrlocksite ZR_LockSites[ZR_LOCK_SITES];
std::atomic<uint32_t> ZR_LockSiteCount{0};
zrlocksite ZR_LockSiteOverflow;

zrlocksite *ZR_LockSiteRecord(uint32_t mask, const char *file, uint32_t line) {
    char name[sizeof ZR_LockSites[0].name];
    snprintf(name, sizeof name, "%s:%05u", file, line);

    zrlocksite *site = FindSite(name, ZR_LockSiteCount.load(std::memory_order_acquire));
    if (site)
        return site;

    std::lock_guard<std::mutex> guard(siteMutex);
    uint32_t count = ZR_LockSiteCount.load(std::memory_order_relaxed);
    site = FindSite(name, count);
    if (site)
        return site;
    // A full table stops recording; the sites beyond it share one record.
    if (count >= ZR_LOCK_SITES)
        return &ZR_LockSiteOverflow;
    site = &ZR_LockSites[count];
    memcpy(site->name, name, sizeof name);
    site->holdCount = 0;
    for (int i = 0; i < ZR_LOCK_USED; i++)
        site->lockFlag[i] = (mask >> i) & 1;
    ZR_LockSiteCount.store(count + 1, std::memory_order_release);
    return site;
}

void ZR_Lock(uint32_t mask, const char *file, uint32_t line) {
    const zrlockmask &entry = ZR_LockMasks.entry[mask % ZR_LOCK_MASKS];
    for (int32_t k = 0; k < entry.count; k++) {
        zrlock &slot = ZR_LockSlots[entry.slot[k]];
        EnsureSection(slot);
        AddHold(RecordOf(mask, file, line), 1);
        EnterCriticalSection(&slot.section);
        slot.depth++;
    }
}

void ZR_Unlock(uint32_t mask, const char *file, uint32_t line) {
    const zrlockmask &entry = ZR_LockMasks.entry[mask % ZR_LOCK_MASKS];
    for (int32_t k = entry.count - 1; k >= 0; k--) {
        zrlock &slot = ZR_LockSlots[entry.slot[k]];
        // Never taken: there is no section to leave.
        if (!slot.initialised.load(std::memory_order_acquire))
            continue;
        AddHold(RecordOf(mask, file, line), -1);
        slot.depth--;
        if (slot.depth < 0) {
            // More unlocks than locks: this thread does not own the section,
            // so leaving it is skipped and the count starts over.
            Sleep(1);
            slot.depth = 0;
            continue;
        }
        LeaveCriticalSection(&slot.section);
    }
}

void ZR_LockSitesClear(void) {
    std::lock_guard<std::mutex> guard(siteMutex);
    for (zrlocksite &site : ZR_LockSites)
        memset(&site, 0, sizeof site);
    memset(&ZR_LockSiteOverflow, 0, sizeof ZR_LockSiteOverflow);
    ZR_LockSiteCount.store(0, std::memory_order_release);
    siteEpoch.fetch_add(1);
}

void ZR_LocksFree(void) {
    StubShutdownHook();
    std::lock_guard<std::mutex> guard(sectionMutex);
    for (int lock = ZR_LOCK_USED - 1; lock >= 0; lock--) {
        zrlock &slot = ZR_LockSlots[lock];
        if (!slot.initialised.load(std::memory_order_acquire))
            continue;
        DeleteCriticalSection(&slot.section);
        // A later lock (a static destructor during exit, a test) then sets
        // the section up again instead of entering a deleted one.
        slot.initialised.store(0, std::memory_order_release);
        slot.depth = 0;
    }
}
