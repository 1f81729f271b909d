// TIMER items as values: the type test, the record and the duration, read
// through the item store under a fake clock.
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "platform/win32.h"
#include "runtime/zrruntime.h"
#include "store_fixture.h"

namespace {

// Each test gets a fresh item store from ItemStoreTest and a fake clock installed before the
// runtime clock starts.
class TimerItem : public ItemStoreTest {
  protected:
    void SetUp() override {
        ItemStoreTest::SetUp();
        fake_ = {};
        // At this frequency the counter runs in nanoseconds, so 5000000000 is a start of five
        // seconds.
        fake_.frequency = 1000000000;
        fake_.counter = 5000000000;
        fake_.local.wYear = 2024;
        fake_.local.wMonth = 3;
        fake_.local.wDay = 15;
        fake_.utc = fake_.local;
        PlatformSetFakeClock(&fake_);
        ZR_ClockNow(); // spends the start-up flag
        ZR_ClockInit();
    }
    void TearDown() override {
        // The fake clock is removed before the store goes, so later tests read the real clock
        // again.
        PlatformSetFakeClock(nullptr);
        ItemStoreTest::TearDown();
    }

    // The item is made unique with null source data, sized for a zrtimer, and then initialised in
    // place through its data pointer.
    zrvalue NewTimer(int64_t ms) {
        zrvalue handle = ZR_ItemAddUniq(nullptr, sizeof(zrtimer), ZR_TYPE_TIMER, 0);
        ZR_TimerInit(reinterpret_cast<zrtimer *>(ZR_ItemData(handle)), ms);
        return handle;
    }

    PlatformFakeClock fake_;
};

TEST_F(TimerItem, ReadsItsDurationThroughTheStore) {
    zrvalue timer = NewTimer(5000);
    EXPECT_TRUE(ZR_IsTimer(timer));
    ASSERT_EQ(ZR_TimerData(timer), reinterpret_cast<zrtimer *>(ZR_ItemData(timer)));
    // Converted with ZR_FixedToMs, the value reads 5000 at first. It follows the counter:
    // advancing the clock by 250000000 counts makes it 5250.
    EXPECT_EQ(ZR_FixedToMs(int64_t(ZR_TimerValue(timer)), 0), 5000);
    fake_.counter += 250000000; // a quarter of a second later
    EXPECT_EQ(ZR_FixedToMs(int64_t(ZR_TimerValue(timer)), 0), 5250);
    ZR_ItemRelease(timer);
}

TEST_F(TimerItem, OtherValuesAreNoTimers) {
    zrvalue text = ZR_ItemAddCString("5000", 0);
    zrvalue timer = NewTimer(1);
    // dead keeps the handle after its release, so the last case probes a stale number.
    zrvalue dead = timer;
    ZR_ItemRelease(timer);
    struct Case {
        const char *what;
        zrvalue value;
    } cases[] = {
        {"STRING", text},
        {"null handle", ZR_NULL_HANDLE},
        {"integer", ZR_MakeInt(5000)},
        {"float", ZR_NumPack64(5000.0)},
        {"freed TIMER", dead},
    };
    // Every non-TIMER value gives false, null data and value 0, including a STRING whose text is a
    // number and the freed TIMER.
    for (const Case &c : cases) {
        EXPECT_FALSE(ZR_IsTimer(c.value)) << c.what;
        EXPECT_EQ(ZR_TimerData(c.value), nullptr) << c.what;
        EXPECT_EQ(ZR_TimerValue(c.value), 0u) << c.what;
    }
    ZR_ItemRelease(text);
}

} // namespace
