// BCryptGenRandom over the POSIX host: the /dev/urandom path where the
// getrandom system call is refused (a seccomp filter in a forked child).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/all_equal.h"

namespace {

// Makes getrandom fail with error in this process from now on.
bool RefuseGetrandom(int error) {
    // The filter loads the system call number. A match with getrandom falls through to the errno
    // return, whose value is masked to the SECCOMP_RET_DATA bits. Any other call jumps one
    // instruction to ALLOW.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                                 filter};
    // The kernel installs a filter for an unprivileged process only after no_new_privs is set. A
    // filter cannot be removed once installed, which is why only the forked child installs one.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Child exit codes: kGotBytes = 10, kGotFailure = 11, kWrongAnswer = 12, kNoFilter = 13.
enum ChildResult { kGotBytes = 10, kGotFailure, kWrongAnswer, kNoFilter };

// Runs the generator in a child whose getrandom fails with error.
int GenerateWithGetrandomRefused(int error) {
    pid_t child = fork();
    if (child == 0) {
        if (!RefuseGetrandom(error))
            _exit(kNoFilter);
        uint8_t probe;
        // This probe proves the filter really refuses getrandom with this errno. If getrandom
        // succeeds or fails another way, the child reports kNoFilter.
        if (getrandom(&probe, 1, 0) != -1 || errno != error)
            _exit(kNoFilter);
        std::vector<uint8_t> bytes(4096, 0);
        NTSTATUS status =
            BCryptGenRandom(nullptr, bytes.data(), 4096, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        // The buffer starts as zeros, so a success that leaves all 4096 bytes at zero counts as a
        // wrong answer, not as bytes.
        if (status == STATUS_SUCCESS && !AllEqual(bytes, 0, bytes.size(), 0))
            _exit(kGotBytes);
        // _exit ends the forked copy without running atexit handlers.
        _exit(status == STATUS_UNSUCCESSFUL ? kGotFailure : kWrongAnswer);
    }
    int wstatus = 0;
    // A failed fork, a failed wait or a child killed by a signal all give -1, which matches no
    // row.
    if (child < 0 || waitpid(child, &wstatus, 0) != child || !WIFEXITED(wstatus))
        return -1;
    return WEXITSTATUS(wstatus);
}

// ENOSYS (call missing) and EPERM (call forbidden) must make the generator read the device and
// deliver bytes. EIO and EFAULT must end in STATUS_UNSUCCESSFUL with no fallback.
TEST(BCryptGenRandom, ReadsTheDeviceWhenGetrandomIsMissingOrForbidden) {
    struct {
        int error;
        int expected;
    } const rows[] = {
        {ENOSYS, kGotBytes},
        {EPERM, kGotBytes},
        {EIO, kGotFailure},
        {EFAULT, kGotFailure},
    };
    for (const auto &row : rows) {
        int result = GenerateWithGetrandomRefused(row.error);
        // GTEST_SKIP ends the whole test at the first row without a filter. Expectations already
        // checked for earlier rows still stand.
        if (result == kNoFilter)
            GTEST_SKIP() << "this machine does not allow a seccomp filter";
        EXPECT_EQ(row.expected, result) << "errno " << row.error;
    }
}

} // namespace
