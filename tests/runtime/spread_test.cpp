// Argument evaluation and spreading over a prepared instance: variables
// holding ARRAYs, TIMERs and plain values; full stacks and self-containing
// ARRAYs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "spread_fixture.h"
#include "tests/support/run_program.h"

namespace {

// The inner ARRAY is opened in place between x and w, so four strings are pushed and the stack
// reads in element order, top first.
TEST_F(Spread, NestedArraysFlattenDepthFirst) {
    zrvalue inner = ArrayOf({Str("y"), Str("z")});
    zrvalue outer = ArrayOf({Str("x"), inner, Str("w")});
    for (const char *t : {"x", "y", "z", "w", "y", "z", "x", "w"})
        ZR_ItemRelease(Str(t)), ZR_ItemRelease(Str(t));
    // The return value is the number of cells pushed: x, w and inner's two elements, with inner
    // itself never put on the stack.
    EXPECT_EQ(ZR_StackPushSpread(&inst, outer, 0, 0, 0, 0, 1, 0), 4);
    EXPECT_EQ(Show(), "x y z w");
    ZR_ItemRelease(inner);
    ZR_ItemRelease(outer);
}

// Each row loads its arguments above a frame marker, runs one evaluate or spread call, and then
// checks the cells, the changed flag and that the error hook saw no code.
TEST_F(Spread, EvaluateCommandRows) {
    SetOwned(0, "a", ArrayOf({ZR_MakeInt(10), ZR_MakeInt(20)}));
    Set(0, "b", ZR_MakeInt(5));
    zrvalue timer = NewTimer();
    // The fake clock counts 1,000,000,000 per second, so adding 1,500,000,000 is 1.5 s, which the
    // timer rows read back as 1500 ms.
    fake.counter += 1500000000; // ran 1.5 s
    Set(0, "t", timer);
    struct Row {
        const char *name;
        const char *args; // top first, frame marker below
        std::function<void(zrinstance *)> op;
        const char *after;
        // The expected inst.changed after the call; only the rows that read the timer expect 1.
        uint8_t changed;
    } rows[] = {
        {"mode 0 spreads the array", "a b |", [](zrinstance *i) { ZR_ArgsEvaluate(i, 0); },
         "10 20 5", 0},
        {"mode 1 keeps it whole", "a b |", [](zrinstance *i) { ZR_ArgsEvaluate(i, 1); }, "ARRAY 5",
         0},
        {"timer in milliseconds", "t |", [](zrinstance *i) { ZR_ArgsEvaluate(i, 0); }, "1500", 1},
        {"no arguments", "|", [](zrinstance *i) { ZR_ArgsEvaluate(i, 0); }, "", 0},
        {"single argument body", "a |", [](zrinstance *i) { ZR_ArgSpreadValue(i, 0); }, "10 20", 0},
        {"single argument body, timer", "t |", [](zrinstance *i) { ZR_ArgSpreadValue(i, 0); },
         "1500", 1},
        {"spread values, one argument", "a |",
         [](zrinstance *i) { ZR_ArgsSpreadValues(i, 0, 0, 0, 1, 0); }, "10 20", 0},
        {"spread values into the enclosing frame", "a b | q |",
         [](zrinstance *i) {
             // The call uses up the inner frame's marker, so its results join the enclosing frame:
             // 10, 20 and 5 plus q make four arguments.
             ZR_ArgsSpreadValues(i, 0, 0, 0, 1, 0);
             EXPECT_EQ(ZR_StackArgCount(i), 4);
         },
         "10 20 5 q |", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ClearStack();
        Load(row.args);
        // Cleared before each call so that a 1 can only come from this row's call.
        inst.changed = 0;
        // Recorded codes are cleared so the empty check covers only this row's call.
        RecordingHooksReset();
        row.op(&inst);
        EXPECT_EQ(Show(), row.after);
        EXPECT_EQ(inst.changed, row.changed);
        EXPECT_TRUE(RecordedErrorCodes().empty());
    }
    ZR_ItemRelease(timer);
}

// k holds "v" under key 1 and null under key 2; s holds two string keys, and only s2 has an
// attribute.
TEST_F(Spread, KeysAndAttributes) {
    zrvalue withNull = ZR_ArrayNew();
    ZR_ArraySetValue(&withNull, ZR_MakeInt(1), Str("v"));
    ZR_ItemRelease(Str("v"));
    ZR_ArraySetValue(&withNull, ZR_MakeInt(2), ZR_NULL_HANDLE);
    SetOwned(0, "k", withNull);
    zrvalue named = ZR_ArrayNew();
    ZR_ArraySetValue(&named, Str("s1"), ZR_MakeInt(1));
    ZR_ArraySetValue(&named, Str("s2"), ZR_MakeInt(2));
    ZR_ArraySetAttrib(&named, Str("s2"), ZR_MakeInt(9));
    for (int i = 0; i < 3; i++)
        ZR_ItemRelease(i == 0 ? Str("s1") : Str("s2")),
            ZR_ItemRelease(i == 0 ? Str("s1") : Str("s2"));
    SetOwned(0, "s", named);
    Set(0, "plain", ZR_MakeInt(3));
    struct Row {
        const char *name;
        const char *args;
        // Passed straight through as ZR_ArgsSpreadValues' second to fourth and sixth arguments;
        // the fifth is 1 in every row.
        uint8_t keys, attribs, integerKeysOnly;
        const char *after;
    } rows[] = {
        {"keys skip null values", "k |", 1, 0, 0, "1"},
        {"integer keys only: string keys give 0", "s |", 1, 0, 1, "0"},
        {"a plain argument gives nothing but goes", "plain s |", 1, 0, 1, "0"},
        {"attribs take keys with an attribute", "s |", 0, 1, 0, "s2"},
        {"keys of every element", "s k |", 1, 0, 0, "s1 s2 1"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ClearStack();
        Load(row.args);
        ZR_ArgsSpreadValues(&inst, 0, row.keys, row.attribs, 1, row.integerKeysOnly);
        EXPECT_EQ(Show(), row.after);
    }
    EXPECT_TRUE(ZR_ArrayHasIntegerKey(ZR_ArrayData(withNull), 1));
    EXPECT_FALSE(ZR_ArrayHasIntegerKey(ZR_ArrayData(named), 1));
    EXPECT_FALSE(ZR_ArrayHasIntegerKey(ZR_ArrayData(withNull), 0)); // no attributes
}

// An empty frame is closed by removing its marker, which leaves x as the single argument of the
// enclosing frame.
TEST_F(Spread, NoArgumentsClosesTheFrame) {
    Load("| x |");
    ZR_ArgsSpreadValues(&inst, 0, 0, 0, 1, 0);
    EXPECT_EQ(Show(), "x |");
    EXPECT_EQ(ZR_StackArgCount(&inst), 1);
}

// After ten and its marker are loaded above keep1 and keep2, only 10, 9 and 8 find room on the six
// cells. The first refused push reports -9 and ends the command, which still closes its frame
// (framePos 0) and leaves the cells below as they were.
TEST_F(Spread, FullStackStopsAtTheFirstRefusedPush) {
    zrvalue array = ZR_ArrayNew();
    for (int i = 1; i <= 10; i++)
        ZR_ArrayAppend(&array, ZR_MakeInt(i), ZR_NULL_HANDLE);
    SetOwned(0, "ten", array);
    UseStack(6);
    Load("ten | keep1 keep2");
    RecordingHooksReset();
    ZR_ArgsEvaluate(&inst, 0);
    EXPECT_EQ(Show(), "8 9 10 keep1 keep2");
    EXPECT_EQ(RecordedErrorCodes(), (std::vector<int32_t>{-9}));
    EXPECT_EQ(inst.framePos, 0);
    EXPECT_TRUE(GuardsIntact());
}

// An ARRAY reached again while it is being spread is not opened a second time: with one
// self-reference, the result is x itself, holding one more reference.
TEST_F(Spread, SelfContainingArrayEndsWithTheArrayItself) {
    zrvalue x = ZR_ArrayNew();
    ZR_ArrayAppend(&x, x, ZR_NULL_HANDLE);
    Set(0, "x", x);
    int32_t refs = Refs(x);
    Load("x |");
    ZR_ArgsEvaluate(&inst, 0);
    EXPECT_EQ(Show(), "ARRAY");
    EXPECT_EQ(ZR_StackCell(&inst, 0), x);
    EXPECT_EQ(Refs(x), refs + 1);
    // Two copies of itself: the stack fills and the command stops.
    ZR_ArrayAppend(&x, x, ZR_NULL_HANDLE);
    ClearStack();
    Load("x |");
    RecordingHooksReset();
    ZR_ArgsEvaluate(&inst, 0);
    EXPECT_EQ(ZR_StackDepth(&inst), 63); // 64 cells less the argument removed
    EXPECT_EQ(RecordedErrorCodes(), (std::vector<int32_t>{-9}));
    ClearStack();
    // The self references are the array's own: break them before it goes.
    ZR_ArrayDeleteAt(nullptr, ZR_ArrayData(x), 0, 2);
    ZR_ItemRelease(x);
}

// A sub-ARRAY that pushed nothing near the top still meets the depth bound
// when it is reached again further down: s, ten ARRAYs each holding the
// next, is spread at level 1 first, then at level 60 inside a chain, where
// the ARRAY at level 64 goes on the stack whole.
TEST_F(Spread, AnArrayEmptyNearTheTopStillMeetsTheDepthBoundBelow) {
    // s[0] is empty and each s[i] holds s[i-1], so spreading s[10] at level 1 goes down to s[0] at
    // level 11 and pushes nothing.
    std::vector<zrvalue> s = {ZR_ArrayNew()};
    for (int i = 1; i <= 10; i++)
        s.push_back(ArrayOf({s.back()}));
    zrvalue chain = ZR_ItemAddRef(s.back());
    for (int i = 0; i < 59; i++) {
        zrvalue up = ArrayOf({chain});
        ZR_ItemRelease(chain);
        chain = up;
    }
    // The last element is spread first.
    zrvalue top = ArrayOf({chain, s.back()});
    EXPECT_EQ(ZR_StackPushSpread(&inst, top, 0, 0, 0, 0, 1, 0), 1);
    // Inside the chain, s[10] sits at level 60 under 59 wrappers. s[9] to s[7] then take levels 61
    // to 63, so s[6] at level 64 is pushed whole instead of being opened.
    EXPECT_EQ(ZR_StackCell(&inst, 0), s[6]);
    ClearStack();
    ZR_ItemRelease(top);
    ZR_ItemRelease(chain);
    for (zrvalue array : s)
        ZR_ItemRelease(array);
}

// A name found only as a host variable yields a new item each time. After 100 rounds, and once the
// name string is let go, the live count must be back where it started.
TEST_F(Spread, EnvironmentResultsAreReleased) {
    SetHostVariable("ZR_T_SPREAD", "from-env");
    uint32_t live = ZR_Items.liveCount;
    for (int i = 0; i < 100; i++) {
        Load("ZR_T_SPREAD |");
        ZR_ArgsEvaluate(&inst, 0);
        ASSERT_EQ(Show(), "from-env");
        ClearStack();
    }
    ZR_ItemRelease(Str("ZR_T_SPREAD"));
    EXPECT_EQ(ZR_Items.liveCount, live);
    RemoveHostVariable("ZR_T_SPREAD");
}

// ZR_ArgSpreadValue takes a single argument. With two, b is still replaced by 5, but c and the
// marker stay, and -8 is reported.
TEST_F(Spread, SingleArgumentBodyWithMoreArguments) {
    Set(0, "b", ZR_MakeInt(5));
    Load("b c |");
    RecordingHooksReset();
    ZR_ArgSpreadValue(&inst, 0);
    EXPECT_EQ(Show(), "5 c |");
    EXPECT_EQ(RecordedErrorCodes(), (std::vector<int32_t>{-8}));
}

} // namespace
