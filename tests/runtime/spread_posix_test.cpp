// Spreading under a watchdog: SIGALRM ends a run that does not return.
#include <gtest/gtest.h>

#include <unistd.h>

#include "spread_fixture.h"

namespace {

// Forty levels of ARRAYs that each hold the level below twice, over an
// empty ARRAY: 2^40 paths that push nothing, one visit per level. The alarm
// ends a run that walks the paths.
TEST_F(Spread, SharedSubArraysThatPushNothingAreVisitedOncePerLevel) {
    zrvalue level = ZR_ArrayNew();
    for (int i = 0; i < 40; i++) {
        zrvalue up = ArrayOf({level, level});
        ZR_ItemRelease(level);
        level = up;
    }
    zrvalue top = ArrayOf({ZR_MakeInt(5), level, ZR_MakeInt(6)});
    ZR_ItemRelease(level);
    alarm(20);
    EXPECT_EQ(ZR_StackPushSpread(&inst, top, 0, 0, 0, 0, 1, 0), 2);
    alarm(0);
    EXPECT_EQ(Show(), "5 6");
    ClearStack();
    ZR_ItemRelease(top);
}

} // namespace
