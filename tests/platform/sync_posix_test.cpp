// Critical sections against the host mutex the layer keeps in a section's
// opaque bytes, which the real section does not have; leaving a section
// another thread holds does nothing here, where Windows leaves the outcome
// undefined.
#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>
#include <utility>
#include <vector>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

std::vector<std::pair<const void *, bool>> g_trace;

void Record(const void *section, bool entering) {
    g_trace.emplace_back(section, entering);
}

// Whether another thread could take the section's mutex now: the host
// mutex the layer keeps in the section's opaque bytes.
bool FreeForOthers(CRITICAL_SECTION *section) {
    pthread_mutex_t *mutex = reinterpret_cast<pthread_mutex_t *>(section->mutex);
    bool free = false;
    std::thread([&] {
        if (pthread_mutex_trylock(mutex) == 0) {
            free = true;
            pthread_mutex_unlock(mutex);
        }
    }).join();
    return free;
}

TEST(PlatformCriticalSection, RecursionNeedsAsManyLeaves) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(FreeForOthers(&cs));
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(FreeForOthers(&cs));
    DeleteCriticalSection(&cs);
}

TEST(PlatformCriticalSection, LeaveByNonOwnerDoesNothing) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    g_trace.clear();
    PlatformSetLockTrace(Record);
    EnterCriticalSection(&cs);
    std::thread([&] { LeaveCriticalSection(&cs); }).join();
    EXPECT_FALSE(FreeForOthers(&cs));
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(FreeForOthers(&cs));
    // Leaving a free section does nothing either.
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(FreeForOthers(&cs));
    PlatformSetLockTrace(nullptr);
    std::vector<std::pair<const void *, bool>> expected = {{&cs, true}, {&cs, false}};
    EXPECT_EQ(expected, g_trace);
    DeleteCriticalSection(&cs);
}

} // namespace
