// The calls that are the same in every set of player hooks: sleeping,
// waiting for a flag another thread sets, the zero value, and ending the
// process (exit code 3, after what stdout holds).
#include <cstdio>
#include <cstdlib>

#include "platform/win32.h"
#include "runtime/zrruntime.h"

void SleepMs(uint32_t milliseconds) {
    Sleep(milliseconds);
}

zrvalue ZR_ZeroValue(void) {
    return 0;
}

// The flag and the wait field are written by other threads: acquire loads,
// so whatever the writer stored before setting them is visible here.
uint32_t WaitForFlag(zrinstance *instance, const uint8_t *flag) {
    if (!instance && !flag)
        return 0;
    for (;;) {
        if (flag) {
            uint8_t value = __atomic_load_n(flag, __ATOMIC_ACQUIRE);
            if (value)
                return value;
        }
        if (instance) {
            uint32_t value = __atomic_load_n(&instance->waitField, __ATOMIC_ACQUIRE);
            if (value)
                return value;
        }
        SleepMs(0);
    }
}

void ZR_RuntimeOutOfMemory(void) {
    fflush(stdout);
    fputs("Out of memory\n", stderr);
    exit(3);
}

void ZR_RuntimeInternalError(const char *what) {
    fflush(stdout);
    fprintf(stderr, "Internal error: %s\n", what ? what : "");
    exit(3);
}
