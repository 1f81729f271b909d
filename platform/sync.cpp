// Critical sections over recursive mutexes, and Sleep.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

std::atomic<PlatformLockTrace> g_lockTrace{nullptr};

} // namespace

void PlatformSetLockTrace(PlatformLockTrace trace) {
    g_lockTrace.store(trace);
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    section->initialised = 1;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    // Traced before blocking, so an order check sees a wait that would
    // deadlock.
    if (PlatformLockTrace trace = g_lockTrace.load())
        trace(section, true);
    pthread_mutex_lock(&section->mutex);
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    // A recursive mutex refuses an unlock by a thread that does not own it
    // (EPERM); that Leave does nothing and is not traced.
    if (pthread_mutex_unlock(&section->mutex) != 0)
        return;
    if (PlatformLockTrace trace = g_lockTrace.load())
        trace(section, false);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    if (!section->initialised)
        return;
    pthread_mutex_destroy(&section->mutex);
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
