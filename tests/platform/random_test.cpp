// BCryptGenRandom: the accepted call form, the kernel generator, the
// /dev/urandom path where getrandom is refused, and the test stand-in.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

bool AllEqual(const std::vector<uint8_t> &bytes, size_t from, size_t count, uint8_t value) {
    for (size_t i = from; i < from + count; i++) {
        if (bytes[i] != value)
            return false;
    }
    return true;
}

TEST(BCryptGenRandom, RefusesEverythingButTheSystemPreferredGenerator) {
    uint8_t dummy = 0;
    struct {
        BCRYPT_ALG_HANDLE algorithm;
        bool nullBuffer;
        ULONG flags;
    } const rows[] = {
        {&dummy, false, BCRYPT_USE_SYSTEM_PREFERRED_RNG}, // an algorithm handle
        {nullptr, false, 0},
        {nullptr, false, 0x1},
        {nullptr, false, BCRYPT_USE_SYSTEM_PREFERRED_RNG | 0x1},
        {nullptr, true, BCRYPT_USE_SYSTEM_PREFERRED_RNG}, // no buffer for 16 bytes
    };
    for (const auto &row : rows) {
        uint8_t buffer[16];
        memset(buffer, 0xA5, sizeof buffer);
        NTSTATUS status = BCryptGenRandom(row.algorithm, row.nullBuffer ? nullptr : buffer,
                                          sizeof buffer, row.flags);
        EXPECT_EQ(STATUS_INVALID_PARAMETER, status) << "flags " << row.flags;
        EXPECT_EQ(static_cast<NTSTATUS>(0xC000000D), status);
        for (uint8_t b : buffer)
            EXPECT_EQ(0xA5, b);
    }
}

TEST(BCryptGenRandom, ZeroBytesNeedNoBuffer) {
    EXPECT_EQ(STATUS_SUCCESS,
              BCryptGenRandom(nullptr, nullptr, 0, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

TEST(BCryptGenRandom, TwoCallsGiveDifferentBytes) {
    uint8_t first[32], second[32];
    ASSERT_EQ(STATUS_SUCCESS,
              BCryptGenRandom(nullptr, first, sizeof first, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    ASSERT_EQ(STATUS_SUCCESS,
              BCryptGenRandom(nullptr, second, sizeof second, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    EXPECT_NE(0, memcmp(first, second, sizeof first));
}

// getrandom gives at most 32 MiB - 1 per call: a larger request must be
// filled to its last byte by further calls.
TEST(BCryptGenRandom, FillsARequestLargerThanOneKernelCall) {
    const size_t size = 40u << 20;
    std::vector<uint8_t> bytes(size, 0);
    ASSERT_EQ(STATUS_SUCCESS, BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(size),
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    // 4 KiB of zero bytes from a working generator has probability 2^-32768.
    EXPECT_FALSE(AllEqual(bytes, size - 4096, 4096, 0));
    EXPECT_FALSE(AllEqual(bytes, (32u << 20) - 2048, 4096, 0));
}

TEST(BCryptGenRandom, TheStandInRepeatsItsPatternOrFails) {
    const uint8_t pattern[3] = {1, 2, 3};
    PlatformFakeRandom fake = {pattern, sizeof pattern, false, 0};
    PlatformSetFakeRandom(&fake);
    uint8_t buffer[7];
    EXPECT_EQ(STATUS_SUCCESS,
              BCryptGenRandom(nullptr, buffer, sizeof buffer, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    const uint8_t expected[7] = {1, 2, 3, 1, 2, 3, 1};
    EXPECT_EQ(0, memcmp(expected, buffer, sizeof buffer));

    // A refused call form is refused before the stand-in is asked.
    EXPECT_EQ(STATUS_INVALID_PARAMETER, BCryptGenRandom(nullptr, buffer, sizeof buffer, 0));
    EXPECT_EQ(7u, fake.requested);

    fake.fail = true;
    memset(buffer, 0xA5, sizeof buffer);
    EXPECT_EQ(STATUS_UNSUCCESSFUL,
              BCryptGenRandom(nullptr, buffer, sizeof buffer, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    EXPECT_EQ(static_cast<NTSTATUS>(0xC0000001), STATUS_UNSUCCESSFUL);
    for (uint8_t b : buffer)
        EXPECT_EQ(0xA5, b);
    EXPECT_EQ(14u, fake.requested);

    fake = {nullptr, 0, false, 0};
    memset(buffer, 0xA5, sizeof buffer);
    EXPECT_EQ(STATUS_SUCCESS,
              BCryptGenRandom(nullptr, buffer, sizeof buffer, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    for (uint8_t b : buffer)
        EXPECT_EQ(0, b);

    PlatformSetFakeRandom(nullptr);
    uint8_t real[32] = {};
    EXPECT_EQ(STATUS_SUCCESS,
              BCryptGenRandom(nullptr, real, sizeof real, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    EXPECT_EQ(7u, fake.requested); // the record no longer counts
    std::vector<uint8_t> copy(real, real + sizeof real);
    EXPECT_FALSE(AllEqual(copy, 0, copy.size(), 0));
}

// Makes getrandom fail with error in this process from now on.
bool RefuseGetrandom(int error) {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                                 filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

enum ChildResult { kGotBytes = 10, kGotFailure, kWrongAnswer, kNoFilter };

// Runs the generator in a child whose getrandom fails with error.
int GenerateWithGetrandomRefused(int error) {
    pid_t child = fork();
    if (child == 0) {
        if (!RefuseGetrandom(error))
            _exit(kNoFilter);
        uint8_t probe;
        if (getrandom(&probe, 1, 0) != -1 || errno != error)
            _exit(kNoFilter);
        std::vector<uint8_t> bytes(4096, 0);
        NTSTATUS status =
            BCryptGenRandom(nullptr, bytes.data(), 4096, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status == STATUS_SUCCESS && !AllEqual(bytes, 0, bytes.size(), 0))
            _exit(kGotBytes);
        _exit(status == STATUS_UNSUCCESSFUL ? kGotFailure : kWrongAnswer);
    }
    int wstatus = 0;
    if (child < 0 || waitpid(child, &wstatus, 0) != child || !WIFEXITED(wstatus))
        return -1;
    return WEXITSTATUS(wstatus);
}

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
        if (result == kNoFilter)
            GTEST_SKIP() << "this machine does not allow a seccomp filter";
        EXPECT_EQ(row.expected, result) << "errno " << row.error;
    }
}

} // namespace
