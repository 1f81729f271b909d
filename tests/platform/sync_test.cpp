// Critical sections.
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// Record takes no context argument, so the pairs (section, entering) collect in a global, in call
// order.
std::vector<std::pair<const void *, bool>> g_trace;

void Record(const void *section, bool entering) {
    g_trace.emplace_back(section, entering);
}

// Every enter and leave must appear, the nested second enter of a included. After the hook is
// cleared with nullptr, the last enter and leave of a leave no trace.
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

// 4 threads each add 1 20000 times, so 80000 is expected. The read and the write are split into
// two steps so that any lost update would show as a lower count.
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
