// The heap's failure switch and byte counter, over whichever heap the host
// has: the armed flag keeps the usual path to one relaxed load.
#include <atomic>
#include <mutex>

#include "platform/shared.h"
#include "platform/testing.h"

namespace {

std::atomic<bool> g_failArmed{false};
std::mutex g_failMutex;
unsigned long g_failSkip;
unsigned long g_failCount;
std::atomic<unsigned long> g_heapCalls{0};

// Bytes held by all heaps together, and the most held since the last reset.
std::atomic<uint64_t> g_heapBytes{0};
std::atomic<uint64_t> g_heapPeak{0};

} // namespace

bool PlatformHeapTakeFailure(void) {
    g_heapCalls.fetch_add(1, std::memory_order_relaxed);
    if (!g_failArmed.load(std::memory_order_relaxed))
        return false;
    std::lock_guard<std::mutex> guard(g_failMutex);
    if (g_failCount == 0)
        return false;
    if (g_failSkip > 0) {
        g_failSkip--;
        return false;
    }
    if (--g_failCount == 0)
        g_failArmed.store(false, std::memory_order_relaxed);
    return true;
}

void PlatformHeapCountBytes(uint64_t oldSize, uint64_t newSize) {
    uint64_t change = newSize - oldSize;
    uint64_t now = g_heapBytes.fetch_add(change, std::memory_order_relaxed) + change;
    uint64_t peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed))
        ;
}

void PlatformFailHeapAllocations(unsigned long skip, unsigned long count) {
    std::lock_guard<std::mutex> guard(g_failMutex);
    g_failSkip = skip;
    g_failCount = count;
    g_failArmed.store(count != 0, std::memory_order_relaxed);
}

unsigned long PlatformHeapCallCount(void) {
    return g_heapCalls.load(std::memory_order_relaxed);
}

uint64_t PlatformHeapPeakBytes(void) {
    return g_heapPeak.load();
}

void PlatformHeapResetPeak(void) {
    g_heapPeak.store(g_heapBytes.load());
}
