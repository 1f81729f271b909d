// An instance with a fake clock (for TIMERs) and helpers that make ARRAYs
// and TIMERs, for the spreading tests.
#ifndef ZR_TESTS_RUNTIME_SPREAD_FIXTURE_H
#define ZR_TESTS_RUNTIME_SPREAD_FIXTURE_H

#include <initializer_list>

#include "instance_fixture.h"

class Spread : public InstanceFixture {
  protected:
    void SetUp() override {
        InstanceFixture::SetUp();
        fake = {};
        fake.frequency = 1000000000;
        fake.counter = 5000000000;
        fake.local.wYear = 2024;
        fake.local.wMonth = 3;
        fake.local.wDay = 15;
        fake.utc = fake.local;
        PlatformSetFakeClock(&fake);
        ZR_ClockNow();
        ZR_ClockInit();
    }
    void TearDown() override {
        PlatformSetFakeClock(nullptr);
        InstanceFixture::TearDown();
    }

    // An ARRAY of the given values under keys 0, 1, ... (references added).
    static zrvalue ArrayOf(std::initializer_list<zrvalue> values) {
        zrvalue array = ZR_ArrayNew();
        for (zrvalue v : values)
            ZR_ArrayAppend(&array, v, ZR_NULL_HANDLE);
        return array;
    }

    zrvalue NewTimer() {
        zrvalue handle = ZR_ItemAddUniq(nullptr, sizeof(zrtimer), ZR_TYPE_TIMER, 0);
        ZR_TimerInit(reinterpret_cast<zrtimer *>(ZR_ItemData(handle)), 0);
        return handle;
    }

    PlatformFakeClock fake;
};

#endif
