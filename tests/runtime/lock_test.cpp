// The six locks: the mask table, Enter/Leave order seen through the
// platform's lock trace, depths, site records and the shutdown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing.h"
#include "platform/win32.h"
#include "runtime/zrruntime.h"
#include "runtime/zrruntime_internal.h"

namespace {

// One traced Enter (+slot) or Leave (-slot - 1) of a runtime lock.
std::vector<int> events;

// Finds the slot whose critical section is at the traced address by comparing it with every slot's
// section. An address that matches no slot records nothing. Entering slot 2 is stored as 2 and
// leaving it as -3; the extra -1 keeps leaving slot 0 (-1) apart from entering it (0).
void Trace(const void *section, bool entering) {
    for (int slot = 0; slot < ZR_LOCK_SLOTS; slot++)
        if (section == &ZR_LockSlots[slot].section)
            events.push_back(entering ? slot : -slot - 1);
}

// Builds the same code the trace stores for an Enter, so the expected lists read like the calls
// they stand for.
int Enter(int slot) {
    return slot;
}
// Builds the code for a Leave: Leave(0) is -1 and Leave(5) is -6, never equal to any Enter code.
int Leave(int slot) {
    return -slot - 1;
}

// Every test starts with deleted sections and an empty site table.
class LockTest : public testing::Test {
  protected:
    // The sections are freed and the site table cleared first, the vector is emptied after that,
    // and the trace is installed last. Each test therefore starts with uninitialised slots, no
    // sites and an empty event list.
    void SetUp() override {
        ZR_LocksFree();
        ZR_LockSitesClear();
        events.clear();
        PlatformSetLockTrace(Trace);
    }
    // The hook is removed before the sections are freed. Tests without the fixture, such as the
    // mask table test, then run with no trace.
    void TearDown() override {
        PlatformSetLockTrace(nullptr);
        ZR_LocksFree();
    }
};

using LockMasks = LockTest;
using LockOrder = LockTest;
using LockDepth = LockTest;
using LockSites = LockTest;
using LockShutdown = LockTest;

// Each mask's entry lists its set bits, lowest first, and its count is the number of set bits. For
// example, 40 is binary 101000, which gives slots 3 and 5, and 33 is binary 100001, which gives
// slots 0 and 5.
TEST(LockMaskTable, EntriesListTheMaskBitsAscending) {
    struct Row {
        uint32_t mask;
        std::vector<int> slots;
    } rows[] = {
        {0, {}},
        {1, {0}},
        {2, {1}},
        {5, {0, 2}},
        {40, {3, 5}},
        {33, {0, 5}},
        {63, {0, 1, 2, 3, 4, 5}},
    };
    // The count is asserted before the slots are read, so a short entry stops the row before
    // slot[k] is read past its count.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mask);
        const zrlockmask &entry = ZR_LockMasks.entry[row.mask];
        ASSERT_EQ(entry.count, int32_t(row.slots.size()));
        for (size_t k = 0; k < row.slots.size(); k++)
            EXPECT_EQ(entry.slot[k], row.slots[k]);
    }
    for (int slot = 0; slot < ZR_LOCK_SLOTS; slot++)
        EXPECT_EQ(ZR_LockSlots[slot].bit, 1u << slot);
}

// Locks are entered in ascending slot order and left in descending order. Mask 69 is 64 + 5, so it
// acts as mask 5. Mask 64 leaves 0 after the same reduction, so it traces nothing, like mask 0.
TEST_F(LockOrder, TakesAscendingAndReleasesDescending) {
    struct Row {
        uint32_t mask;
        std::vector<int> lockEvents, unlockEvents;
    } rows[] = {
        {0, {}, {}},
        {1, {Enter(0)}, {Leave(0)}},
        {5, {Enter(0), Enter(2)}, {Leave(2), Leave(0)}},
        {69, {Enter(0), Enter(2)}, {Leave(2), Leave(0)}}, // taken modulo 64
        {63,
         {Enter(0), Enter(1), Enter(2), Enter(3), Enter(4), Enter(5)},
         {Leave(5), Leave(4), Leave(3), Leave(2), Leave(1), Leave(0)}},
        {64, {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mask);
        // Events are cleared before each phase, so the lock sequence and the unlock sequence are
        // compared on their own.
        events.clear();
        ZR_Lock(row.mask, "order.cpp", 10);
        EXPECT_EQ(events, row.lockEvents);
        for (int slot : row.lockEvents)
            EXPECT_EQ(ZR_LockSlots[slot].depth, 1);
        events.clear();
        ZR_Unlock(row.mask, "order.cpp", 10);
        EXPECT_EQ(events, row.unlockEvents);
        // Every used slot is checked, not just the ones the row took, so an unlock that touched a
        // foreign slot's depth would show here.
        for (int slot = 0; slot < ZR_LOCK_USED; slot++)
            EXPECT_EQ(ZR_LockSlots[slot].depth, 0);
    }
}

// A zero mask enters nothing and adds no site record, so ZR_LockSiteCount stays at 0.
TEST_F(LockOrder, MaskZeroCreatesNoSite) {
    ZR_Lock(0, "zero.cpp", 1);
    ZR_Unlock(0, "zero.cpp", 1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(ZR_LockSiteCount.load(), 0u);
}

// Taking the same mask twice on one thread enters the section twice, so the trace shows two
// Enters, not one. The depth goes 1, 2, 1, 0, and each unlock leaves once.
TEST_F(LockDepth, ReentryCountsUpAndDown) {
    ZR_Lock(1, "depth.cpp", 7);
    ZR_Lock(1, "depth.cpp", 7);
    EXPECT_EQ(ZR_LockSlots[0].depth, 2);
    ZR_Unlock(1, "depth.cpp", 7);
    EXPECT_EQ(ZR_LockSlots[0].depth, 1);
    ZR_Unlock(1, "depth.cpp", 7);
    EXPECT_EQ(ZR_LockSlots[0].depth, 0);
    EXPECT_EQ(events, (std::vector<int>{Enter(0), Enter(0), Leave(0), Leave(0)}));
}

// Once the depth is back at 0, a further unlock emits no Leave and the depth stays at 0 rather
// than going negative. The next lock then enters slots 0 and 2 in the normal way.
TEST_F(LockDepth, UnmatchedUnlockDoesNotLeave) {
    ZR_Lock(5, "unmatched.cpp", 3);
    ZR_Unlock(5, "unmatched.cpp", 3);
    events.clear();
    ZR_Unlock(5, "unmatched.cpp", 3);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(ZR_LockSlots[0].depth, 0);
    EXPECT_EQ(ZR_LockSlots[2].depth, 0);
    // The lock still works afterwards.
    ZR_Lock(5, "unmatched.cpp", 3);
    EXPECT_EQ(events, (std::vector<int>{Enter(0), Enter(2)}));
    ZR_Unlock(5, "unmatched.cpp", 3);
    EXPECT_EQ(ZR_LockSlots[0].depth, 0);
}

// Only the depth decides whether ZR_Unlock leaves a section; the section's real ownership does
// not. The section is entered directly with depth 0, so the unlock does nothing. The direct
// LeaveCriticalSection is still traced, which shows that the trace sees raw section calls.
TEST_F(LockDepth, UnmatchedUnlockLeavesEvenAnOwnedSectionAlone) {
    ZR_Lock(1, "owned.cpp", 4);
    ZR_Unlock(1, "owned.cpp", 4);
    // Held by this thread, but not through ZR_Lock: the depth says 0.
    EnterCriticalSection(&ZR_LockSlots[0].section);
    events.clear();
    ZR_Unlock(1, "owned.cpp", 4);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(ZR_LockSlots[0].depth, 0);
    LeaveCriticalSection(&ZR_LockSlots[0].section);
    EXPECT_EQ(events, std::vector<int>{Leave(0)});
}

// Unlocking all six slots on fresh state initialises no section and creates no site. The unlock
// only acts on slots that a lock has already set up.
TEST_F(LockDepth, UnlockOfANeverTakenLockDoesNothing) {
    ZR_Unlock(63, "never.cpp", 1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(ZR_LockSiteCount.load(), 0u);
    for (int slot = 0; slot < ZR_LOCK_USED; slot++) {
        EXPECT_EQ(ZR_LockSlots[slot].initialised.load(), 0);
        EXPECT_EQ(ZR_LockSlots[slot].depth, 0);
    }
    // Only the slot that was taken is left: lock 0 of mask 5, lock 2 never.
    ZR_Lock(1, "never.cpp", 2);
    events.clear();
    ZR_Unlock(5, "never.cpp", 2);
    EXPECT_EQ(events, std::vector<int>{Leave(0)});
    EXPECT_EQ(ZR_LockSlots[2].initialised.load(), 0);
    // The site for never.cpp:2 was made by the mask-1 lock with a hold count of 1. The mask-5
    // unlock releases only slot 0, so the count drops by one, to 0, rather than by two.
    EXPECT_EQ(ZR_LockSiteRecord(5, "never.cpp", 2)->holdCount, 0u);
}

// The record name is the file, a colon and the line padded to five digits. The hold count is 2
// because mask 5 holds two locks, and lockFlag marks slots 0 and 2.
TEST_F(LockSites, RecordsCountHeldLocks) {
    ZR_Lock(5, "sites.cpp", 42);
    ASSERT_EQ(ZR_LockSiteCount.load(), 1u);
    zrlocksite *site = &ZR_LockSites[0];
    EXPECT_STREQ(site->name, "sites.cpp:00042");
    EXPECT_EQ(site->holdCount, 2u);
    const uint8_t flags[6] = {1, 0, 1, 0, 0, 0};
    EXPECT_EQ(memcmp(site->lockFlag, flags, 6), 0);
    ZR_Unlock(5, "sites.cpp", 42);
    EXPECT_EQ(site->holdCount, 0u);
}

// The first lock at reuse.cpp:9 fixes the record's flags to slot 0. The later mask-5 lock and the
// mask-6 lookup reuse the record without adding flags, but the hold count still counts both locks
// of mask 5.
TEST_F(LockSites, SameFileAndLineReuseTheFirstRecord) {
    ZR_Lock(1, "reuse.cpp", 9);
    ZR_Unlock(1, "reuse.cpp", 9);
    ZR_Lock(5, "reuse.cpp", 9);
    EXPECT_EQ(ZR_LockSiteCount.load(), 1u);
    zrlocksite *site = ZR_LockSiteRecord(6, "reuse.cpp", 9);
    EXPECT_EQ(site, &ZR_LockSites[0]);
    const uint8_t flags[6] = {1, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(site->lockFlag, flags, 6), 0);
    EXPECT_EQ(site->holdCount, 2u);
    ZR_Unlock(5, "reuse.cpp", 9);

    // Another line or file is another record.
    EXPECT_NE(ZR_LockSiteRecord(1, "reuse.cpp", 10), site);
    EXPECT_NE(ZR_LockSiteRecord(1, "other.cpp", 9), site);
    EXPECT_EQ(ZR_LockSiteCount.load(), 3u);
}

// The same file name held at two addresses (as two translation units hold
// it) is one site; a site table emptied between locks is filled anew.
TEST_F(LockSites, SitesAreNamesWhateverTheAddressAndSurviveAClearedTable) {
    // The two strings have equal text in separate buffers. The assert guarantees different
    // addresses, so a lookup that matched by pointer would make two records here.
    const std::string first = "shared.cpp", second = "shared.cpp";
    ASSERT_NE(first.c_str(), second.c_str());
    ZR_Lock(1, first.c_str(), 7);
    ZR_Lock(2, second.c_str(), 7);
    ASSERT_EQ(ZR_LockSiteCount.load(), 1u);
    EXPECT_EQ(ZR_LockSites[0].holdCount, 2u);
    ZR_Unlock(2, second.c_str(), 7);
    ZR_Unlock(1, first.c_str(), 7);
    EXPECT_EQ(ZR_LockSites[0].holdCount, 0u);

    // After the clear, other.cpp fills index 0 and shared.cpp is added again at index 1 with a
    // fresh hold count of 1.
    ZR_LockSitesClear();
    ZR_Lock(1, "other.cpp", 3);
    ZR_Lock(1, first.c_str(), 7);
    ASSERT_EQ(ZR_LockSiteCount.load(), 2u);
    EXPECT_STREQ(ZR_LockSites[1].name, "shared.cpp:00007");
    EXPECT_EQ(ZR_LockSites[1].holdCount, 1u);
    EXPECT_EQ(ZR_LockSites[0].holdCount, 1u);
    ZR_Unlock(1, first.c_str(), 7);
    ZR_Unlock(1, "other.cpp", 3);
    EXPECT_EQ(ZR_LockSites[1].holdCount, 0u);
}

// The line is zero-padded to at least five digits; longer lines are written in full, up to
// 4294967295. A 600-character file name comes back as its first 511 characters.
TEST_F(LockSites, NamesAreFileColonFiveDigitLine) {
    std::string longFile(600, 'f');
    struct Row {
        std::string file;
        uint32_t line;
        std::string name;
    } rows[] = {
        {"a.cpp", 0, "a.cpp:00000"},
        {"a.cpp", 7, "a.cpp:00007"},
        {"runtime/ZR_ItemAdd.cpp", 99999, "runtime/ZR_ItemAdd.cpp:99999"},
        {"a.cpp", 123456, "a.cpp:123456"},
        {"a.cpp", 4294967295u, "a.cpp:4294967295"},
        {longFile, 1, longFile.substr(0, 511)}, // cut to the record's room
    };
    for (const Row &row : rows) {
        // The trace text is cut to 40 characters so that the 600-character row does not flood the
        // failure output.
        SCOPED_TRACE(row.name.substr(0, 40));
        EXPECT_EQ(std::string(ZR_LockSiteRecord(3, row.file.c_str(), row.line)->name), row.name);
    }
}

// The first ZR_LOCK_SITES distinct files fill the table in call order. The next two both get
// ZR_LockSiteOverflow, whatever their mask, and the site count stops at the table size.
TEST_F(LockSites, SitesBeyondTheTableShareOneRecord) {
    std::vector<std::string> files;
    for (int i = 0; i < ZR_LOCK_SITES + 2; i++)
        files.push_back("site" + std::to_string(i) + ".cpp");
    for (int i = 0; i < ZR_LOCK_SITES; i++)
        ASSERT_EQ(ZR_LockSiteRecord(1, files[i].c_str(), 1), &ZR_LockSites[i]);
    EXPECT_EQ(ZR_LockSiteRecord(1, files[ZR_LOCK_SITES].c_str(), 1), &ZR_LockSiteOverflow);
    EXPECT_EQ(ZR_LockSiteRecord(2, files[ZR_LOCK_SITES + 1].c_str(), 1), &ZR_LockSiteOverflow);
    EXPECT_EQ(ZR_LockSiteCount.load(), uint32_t(ZR_LOCK_SITES));
    // Recorded sites are still found, and locking from an unrecorded site works.
    EXPECT_EQ(ZR_LockSiteRecord(1, files[5].c_str(), 1), &ZR_LockSites[5]);
    ZR_Lock(1, files[ZR_LOCK_SITES].c_str(), 1);
    EXPECT_EQ(ZR_LockSiteOverflow.holdCount, 1u);
    ZR_Unlock(1, files[ZR_LOCK_SITES].c_str(), 1);
    EXPECT_EQ(ZR_LockSiteOverflow.holdCount, 0u);
    // Only the one lock and unlock were traced, so the ZR_LockSiteRecord lookups above enter no
    // lock.
    EXPECT_EQ(events, (std::vector<int>{Enter(0), Leave(0)}));
}

// Mask 7 initialises slots 0 to 2 and leaves slot 3 untouched, so sections are set up per slot on
// first use. Free resets both the initialised flag and the depth, and a lock after the free sets
// the section up again.
TEST_F(LockShutdown, FreeDeletesSectionsAndALaterLockStartsAgain) {
    ZR_Lock(7, "shutdown.cpp", 5);
    ZR_Unlock(7, "shutdown.cpp", 5);
    for (int slot = 0; slot < 3; slot++)
        EXPECT_EQ(ZR_LockSlots[slot].initialised.load(), 1);
    EXPECT_EQ(ZR_LockSlots[3].initialised.load(), 0);
    ZR_LocksFree();
    for (int slot = 0; slot < ZR_LOCK_USED; slot++) {
        EXPECT_EQ(ZR_LockSlots[slot].initialised.load(), 0);
        EXPECT_EQ(ZR_LockSlots[slot].depth, 0);
    }
    ZR_LocksFree(); // nothing left: nothing happens

    events.clear();
    ZR_Lock(5, "shutdown.cpp", 5);
    EXPECT_EQ(events, (std::vector<int>{Enter(0), Enter(2)}));
    EXPECT_EQ(ZR_LockSlots[0].initialised.load(), 1);
    EXPECT_EQ(ZR_LockSlots[0].depth, 1);
    ZR_Unlock(5, "shutdown.cpp", 5);
}

TEST_F(LockOrder, ExcludesOtherThreads) {
    int counter = 0;
    std::vector<std::thread> threads;
    // The trace is switched off because Trace appends to one shared vector from whichever thread
    // locks.
    PlatformSetLockTrace(nullptr);
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&counter] {
            // The counter is read, the thread yields and then the counter is written. Without
            // mutual exclusion, two threads could write the same value and lose a count. Four
            // threads times 2000 rounds must give exactly 8000.
            for (int i = 0; i < 2000; i++) {
                ZR_Lock(5, "threads.cpp", 1);
                int seen = counter;
                std::this_thread::yield();
                counter = seen + 1;
                ZR_Unlock(5, "threads.cpp", 1);
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(counter, 8000);
    EXPECT_EQ(ZR_LockSlots[0].depth, 0);
    EXPECT_EQ(ZR_LockSlots[2].depth, 0);
    // The fixture cleared the site table, so threads.cpp:1 is record 0, and every hold is released
    // by the end.
    EXPECT_EQ(ZR_LockSites[0].holdCount, 0u);
}

} // namespace
