// Critical sections.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cerrno>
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

TEST(PlatformCriticalSection, TraceSeesEveryEnterAndLeave) {
    CRITICAL_SECTION a, b;
    InitializeCriticalSection(&a);
    InitializeCriticalSection(&b);
    g_trace.clear();
    PlatformSetLockTrace(Record);
    EnterCriticalSection(&a);
    EnterCriticalSection(&b);
    EnterCriticalSection(&a);
    LeaveCriticalSection(&a);
    LeaveCriticalSection(&b);
    LeaveCriticalSection(&a);
    PlatformSetLockTrace(nullptr);
    EnterCriticalSection(&a);
    LeaveCriticalSection(&a);
    std::vector<std::pair<const void *, bool>> expected = {{&a, true},  {&b, true},  {&a, true},
                                                           {&a, false}, {&b, false}, {&a, false}};
    EXPECT_EQ(expected, g_trace);
    DeleteCriticalSection(&a);
    DeleteCriticalSection(&b);
}

TEST(PlatformCriticalSection, SerialisesThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&cs);
                long seen = counter;
                counter = seen + 1;
                LeaveCriticalSection(&cs);
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(80000, counter);
    DeleteCriticalSection(&cs);
}

} // namespace
