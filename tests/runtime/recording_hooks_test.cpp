// The recording hooks that runtime tests link: the program's answers, and a
// record in call order.
#include <gtest/gtest.h>

#include "recording_hooks.h"
#include "runtime/zrruntime.h"

namespace {

TEST(RecordingHooks, RecordsCodesAndCallsInOrder) {
    // The record is shared by the whole test program, so it is cleared before counting.
    RecordingHooksReset();
    zrinstance instance{};
    StubRuntimeError(&instance, -1);
    StubRuntimeErrorValue(&instance, -6, "PATH");
    // A null instance still records its code.
    StubRuntimeError(nullptr, -9);
    StubFreeSound(ZR_MakeHandle(12));
    StubItemsFreeHook(0);
    EXPECT_EQ(RecordedErrorCodes(), (std::vector<int32_t>{-1, -6, -9}));
    std::vector<RecordedCall> calls = RecordedCalls();
    // Three error calls, the sound release and the items release.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1].hook, "StubRuntimeErrorValue");
    EXPECT_EQ(calls[1].text, "PATH");
    EXPECT_EQ(calls[3].hook, "StubFreeSound");
    EXPECT_EQ(calls[3].argument, ZR_MakeHandle(12));
    EXPECT_EQ(RecordedCount("StubItemsFreeHook"), 1u);
    EXPECT_EQ(RecordedCount("StubFreeWeb"), 0u);
    RecordingHooksReset();
    EXPECT_TRUE(RecordedCalls().empty());
}

// The same neutral answers as the program's hooks.
TEST(RecordingHooks, NeutralAnswers) {
    zrinstance instance{};
    zrvalue value = ZR_MakeInt(2);
    double d = 0;
    // The stub never writes the result, so d keeps its 0.
    EXPECT_FALSE(StubMeasureValue(&instance, &value, &d));
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(StubResolveVarName(&instance, value), value);
    EXPECT_EQ(StubSource3Open(&instance, "x", 1, 1, 80), 0u);
    EXPECT_FALSE(StubSource7Refuse("x"));
    EXPECT_EQ(StubSpecialReadC(&instance, nullptr, nullptr, 4), 0);
    // This is why the 0u expected from StubSource3Open is the zero value.
    EXPECT_EQ(ZR_ZeroValue(), 0u);
}

} // namespace
