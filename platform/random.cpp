// BCryptGenRandom over the kernel's generator: getrandom, or /dev/urandom
// where the system call is missing or forbidden (old kernels, seccomp).
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// When set, BCryptGenRandom answers from this source instead of the kernel. It is atomic so one
// thread can set it while another reads it without a lock.
std::atomic<PlatformFakeRandom *> g_fakeRandom{nullptr};

// Fills all length bytes from /dev/urandom, retrying an interrupted open or read. A read of zero
// bytes or any other error stops the loop, and the result is then false.
bool ReadDevice(PUCHAR buffer, ULONG length) {
    int fd;
    do {
        fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    ULONG done = 0;
    while (done < length) {
        ssize_t got = read(fd, buffer + done, length - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<ULONG>(got);
    }
    close(fd);
    return done == length;
}

// getrandom hands out at most 32 MiB - 1 per call and may be interrupted
// before it starts, so both cases go round again.
NTSTATUS ReadKernel(PUCHAR buffer, ULONG length) {
    ULONG done = 0;
    while (done < length) {
        ssize_t got = getrandom(buffer + done, length - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Only the part still missing (length - done) is read from the device, so bytes
            // getrandom already produced are kept.
            if (errno == ENOSYS || errno == EPERM)
                return ReadDevice(buffer + done, length - done) ? STATUS_SUCCESS
                                                                : STATUS_UNSUCCESSFUL;
            return STATUS_UNSUCCESSFUL;
        }
        done += static_cast<ULONG>(got);
    }
    return STATUS_SUCCESS;
}

} // namespace

void PlatformSetFakeRandom(PlatformFakeRandom *source) {
    g_fakeRandom.store(source);
}

NTSTATUS BCryptGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG length, ULONG flags) {
    // Only a null algorithm with the system-preferred flag is accepted, and a null buffer only
    // when length is 0.
    if (algorithm != nullptr || flags != BCRYPT_USE_SYSTEM_PREFERRED_RNG ||
        (buffer == nullptr && length != 0))
        return STATUS_INVALID_PARAMETER;
    if (PlatformFakeRandom *fake = g_fakeRandom.load()) {
        // Every requested byte is counted, even when the fake is set to fail.
        fake->requested += length;
        if (fake->fail)
            return STATUS_UNSUCCESSFUL;
        for (ULONG i = 0; i < length; i++)
            buffer[i] = fake->patternLength ? fake->pattern[i % fake->patternLength] : 0;
        return STATUS_SUCCESS;
    }
    return ReadKernel(buffer, length);
}
