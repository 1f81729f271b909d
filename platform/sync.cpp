// Critical sections over recursive mutexes, and Sleep.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

std::atomic<PlatformLockTrace> g_lockTrace{nullptr};

// The host mutex held in a section's opaque bytes.
static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::mutex),
              "CRITICAL_SECTION has no room for the host mutex");
static_assert(alignof(pthread_mutex_t) <= alignof(std::max_align_t),
              "CRITICAL_SECTION's mutex bytes are not aligned for the host mutex");

pthread_mutex_t *HostMutex(LPCRITICAL_SECTION section) {
    return std::launder(reinterpret_cast<pthread_mutex_t *>(section->mutex));
}

} // namespace

void PlatformSetLockTrace(PlatformLockTrace trace) {
    g_lockTrace.store(trace);
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (section->mutex) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
    section->initialised = 1;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    // Traced before blocking, so an order check sees a wait that would
    // deadlock.
    if (PlatformLockTrace trace = g_lockTrace.load())
        trace(section, true);
    pthread_mutex_lock(HostMutex(section));
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    // A recursive mutex refuses an unlock by a thread that does not own it
    // (EPERM); that Leave does nothing and is not traced.
    if (pthread_mutex_unlock(HostMutex(section)) != 0)
        return;
    if (PlatformLockTrace trace = g_lockTrace.load())
        trace(section, false);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    if (!section->initialised)
        return;
    pthread_mutex_destroy(HostMutex(section));
    section->initialised = 0;
}

void Sleep(DWORD milliseconds) {
    // Sleep(0) gives up the rest of the time slice; a polling loop relies
    // on it to let the writer run.
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    struct timespec left;
    left.tv_sec = milliseconds / 1000;
    left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
