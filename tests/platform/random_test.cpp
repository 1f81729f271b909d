// BCryptGenRandom: the accepted call form, the system generator and the
// test stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/testing.h"
#include "platform/win32.h"
#include "tests/platform/all_equal.h"

namespace {

// Each row breaks one rule: a non-null algorithm handle, flags 0, the extra bit 0x1 alone or added
// to the system flag, and a null buffer for 16 bytes. Each call must give STATUS_INVALID_PARAMETER
// and leave the 0xA5 fill untouched.
TEST(BCryptGenRandom, RefusesEverythingButTheSystemPreferredGenerator) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "the layer's narrower call form: the system answers STATUS_INVALID_HANDLE "
                        "for a missing or foreign algorithm handle and takes flag 0x1, which it "
                        "ignores";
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
        // Pins the constant itself to 0xC000000D.
        EXPECT_EQ(static_cast<NTSTATUS>(0xC000000D), status);
        for (uint8_t b : buffer)
            EXPECT_EQ(0xA5, b);
    }
}

TEST(BCryptGenRandom, ZeroBytesNeedNoBuffer) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "Wine answers STATUS_INVALID_PARAMETER for a null buffer of zero bytes";
    // With length 0 nothing is written, so a null buffer is accepted.
    EXPECT_EQ(STATUS_SUCCESS,
              BCryptGenRandom(nullptr, nullptr, 0, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

TEST(BCryptGenRandom, TwoCallsGiveDifferentBytes) {
    uint8_t first[32], second[32];
    ASSERT_EQ(STATUS_SUCCESS,
              BCryptGenRandom(nullptr, first, sizeof first, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    ASSERT_EQ(STATUS_SUCCESS,
              BCryptGenRandom(nullptr, second, sizeof second, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    // Two working 32-byte draws are equal with probability 2^-256.
    EXPECT_NE(0, memcmp(first, second, sizeof first));
}

// getrandom gives at most 32 MiB - 1 per call: a larger request must be
// filled to its last byte by further calls.
TEST(BCryptGenRandom, FillsARequestLargerThanOneKernelCall) {
    // 40 MiB is more than one 32 MiB - 1 kernel call, and still fits in a ULONG.
    const size_t size = 40u << 20;
    std::vector<uint8_t> bytes(size, 0);
    ASSERT_EQ(STATUS_SUCCESS, BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(size),
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    // 4 KiB of zero bytes from a working generator has probability 2^-32768.
    EXPECT_FALSE(AllEqual(bytes, size - 4096, 4096, 0));
    // This window runs from 2048 bytes before the 32 MiB mark to 2048 after it, straddling the
    // boundary between the first call and the next.
    EXPECT_FALSE(AllEqual(bytes, (32u << 20) - 2048, 4096, 0));
}

TEST(BCryptGenRandom, TheStandInRepeatsItsPatternOrFails) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "a refused call form reaches the system, which answers "
                        "STATUS_INVALID_HANDLE for flags 0";
    const uint8_t pattern[3] = {1, 2, 3};
    // The fields in order: the pattern pointer, its length, the fail flag, and the running count
    // of requested bytes, which starts at 0.
    PlatformFakeRandom fake = {pattern, sizeof pattern, false, 0};
    PlatformSetFakeRandom(&fake);
    uint8_t buffer[7];
    EXPECT_EQ(STATUS_SUCCESS,
              BCryptGenRandom(nullptr, buffer, sizeof buffer, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
    // The 3-byte pattern repeats from its start and is cut after the 7th byte.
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
    // A failing call still counts its 7 bytes, 7 + 7 = 14, yet writes nothing into the buffer.
    EXPECT_EQ(14u, fake.requested);

    // A null, zero-length pattern fills the buffer with zeros and succeeds. The count restarts at
    // 0 and this call raises it to 7, the value checked below.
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

} // namespace
