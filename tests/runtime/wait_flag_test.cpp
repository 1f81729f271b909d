// WaitForFlag: a poll for a byte or an instance field that another thread
// sets. Also built once under ThreadSanitizer, which reports a racy read.
#include <gtest/gtest.h>

#include <thread>

#include "platform/win32.h"
#include "runtime/zrruntime.h"

namespace {

TEST(WaitForFlag, EndsWhenAnotherThreadSetsTheFlag) {
    uint8_t flag = 0;
    std::thread setter([&flag] {
        Sleep(10);
        __atomic_store_n(&flag, uint8_t(3), __ATOMIC_RELEASE);
    });
    EXPECT_EQ(WaitForFlag(nullptr, &flag), 3u);
    setter.join();
}

TEST(WaitForFlag, EndsWhenAnotherThreadSetsTheWaitField) {
    zrinstance instance{};
    uint8_t flag = 0;
    std::thread setter([&instance] {
        Sleep(10);
        __atomic_store_n(&instance.waitField, uint32_t(0x12345), __ATOMIC_RELEASE);
    });
    EXPECT_EQ(WaitForFlag(&instance, &flag), 0x12345u);
    setter.join();
    EXPECT_EQ(flag, 0);
}

// What the writer stored before the flag is visible once the wait ends.
TEST(WaitForFlag, SeesWhatTheWriterStoredBeforeTheFlag) {
    uint8_t flag = 0;
    int64_t payload = 0;
    std::thread setter([&] {
        payload = 42;
        __atomic_store_n(&flag, uint8_t(1), __ATOMIC_RELEASE);
    });
    EXPECT_EQ(WaitForFlag(nullptr, &flag), 1u);
    EXPECT_EQ(payload, 42);
    setter.join();
}

TEST(WaitForFlag, AlreadySetEndsAtOnce) {
    struct Row {
        uint32_t waitField;
        uint8_t flag;
        uint32_t expected;
    } rows[] = {{9, 0, 9}, {0, 0xFF, 0xFF}, {7, 2, 2}};
    for (const Row &row : rows) {
        zrinstance instance{};
        instance.waitField = row.waitField;
        uint8_t flag = row.flag;
        EXPECT_EQ(WaitForFlag(&instance, &flag), row.expected)
            << row.waitField << " " << int(row.flag);
    }
    uint8_t flag = 5;
    EXPECT_EQ(WaitForFlag(nullptr, &flag), 5u);
    zrinstance instance{};
    instance.waitField = 9;
    EXPECT_EQ(WaitForFlag(&instance, nullptr), 9u);
}

// Nothing to wait for: the wait ends at once instead of never.
TEST(WaitForFlag, NothingToWaitForAnswersZero) {
    EXPECT_EQ(WaitForFlag(nullptr, nullptr), 0u);
}

} // namespace
