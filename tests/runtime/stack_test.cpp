// The value stack and argument frames on an 8-cell stack with guard cells
// around it: every row checks the cells, the codes given to the error hook
// and the guards.
#include <gtest/gtest.h>

#include <functional>

#include "recording_hooks.h"
#include "stack_fixture.h"

namespace {

// A single case, with the cells given top first before and after. Codes seen in this file are -9
// when the stack has no free cell, -1 for an index outside the stack or a pop from an empty one,
// and -8 when no frame is open.
struct StackRow {
    const char *name;
    const char *before; // top first, as StackFixture::Load
    std::function<void(zrinstance *)> op;
    const char *after;
    // The codes the error hook receives, in order; an empty list means no code was reported.
    std::vector<int32_t> codes;
};

class Stack : public StackFixture {
  protected:
    // Every row starts from an empty stack with framePos 0 and cleared hook records, so the
    // compared codes are only those the row's op raised. The guard check shows that no write went
    // outside the eight cells.
    void RunRows(const std::vector<StackRow> &rows) {
        for (const StackRow &row : rows) {
            SCOPED_TRACE(row.name);
            ClearStack();
            Load(row.before);
            RecordingHooksReset();
            row.op(&inst);
            EXPECT_EQ(Show(), row.after);
            EXPECT_EQ(RecordedErrorCodes(), row.codes);
            EXPECT_TRUE(GuardsIntact());
        }
    }
};

// Eight cells, which fill the fixture's 8-cell stack.
const char *kFull = "a b c d e f g h";

// A single refused ZR_StackPushInt on a full stack reports -9 twice, not once.
TEST_F(Stack, PushAndPop) {
    RunRows({
        {"push int on a full stack reports twice",
         kFull,
         [](zrinstance *i) { ZR_StackPushInt(i, 5); },
         kFull,
         {-9, -9}},
        {"push int", "a", [](zrinstance *i) { ZR_StackPushInt(i, 5); }, "5 a", {}},
        {"pop release", "a b", [](zrinstance *i) { ZR_StackPopRelease(i); }, "b", {}},
        {"pop release on an empty stack",
         "",
         [](zrinstance *i) { ZR_StackPopRelease(i); },
         "",
         {-1}},
        {"drop arg on an empty stack",
         "",
         [](zrinstance *i) {
             // On an empty stack the requested count of 3 is cut to the 0 cells that exist, and no
             // code is reported.
             int64_t n = 3;
             ZR_StackDropArg(i, &n);
             EXPECT_EQ(n, 0);
         },
         "",
         {}},
        {"drop args on an empty stack",
         "",
         [](zrinstance *i) {
             int64_t n = 3;
             ZR_StackDropArgs(i, &n);
             EXPECT_EQ(n, 0);
         },
         "",
         {}},
        {"drop args beyond the depth stops at the bottom",
         "a b",
         [](zrinstance *i) {
             // Only two cells exist, so both go and the count ends at 0, again with no code
             // reported.
             int64_t n = 5;
             ZR_StackDropArgs(i, &n);
             EXPECT_EQ(n, 0);
         },
         "",
         {}},
        {"clamp count",
         "a b c",
         [](zrinstance *i) {
             // The count is cut to the depth, both in the return value and in n.
             int64_t n = 7;
             EXPECT_EQ(ZR_StackClampCount(i, &n), 3);
             EXPECT_EQ(n, 3);
         },
         "a b c",
         {}},
    });
}

TEST_F(Stack, InsertAndRemove) {
    // Index 0 is the top and index == depth is the bottom; depth + 1 or a negative index gives -1.
    // ZR_StackRemoveBelow(k, n) removes n cells starting at index k: with k = 2, n = 2, "a b c d
    // e" loses c and d, and a run reaching past the bottom is refused whole.
    RunRows({
        {"insert at the bottom (index = depth)",
         "a b",
         [](zrinstance *i) { ZR_StackInsertAt(i, 2, ZR_MakeInt(9)); },
         "a b 9",
         {}},
        {"insert in the middle",
         "a b c",
         [](zrinstance *i) { ZR_StackInsertAt(i, 1, ZR_MakeInt(9)); },
         "a 9 b c",
         {}},
        {"insert below the bottom",
         "a b",
         [](zrinstance *i) { EXPECT_FALSE(ZR_StackInsertAt(i, 3, ZR_MakeInt(9))); },
         "a b",
         {-1}},
        {"insert at a negative index",
         "a b",
         [](zrinstance *i) { EXPECT_FALSE(ZR_StackInsertAt(i, -1, ZR_MakeInt(9))); },
         "a b",
         {-1}},
        {"insert on a full stack",
         kFull,
         [](zrinstance *i) { EXPECT_FALSE(ZR_StackInsertAt(i, 0, ZR_MakeInt(9))); },
         kFull,
         {-9}},
        {"remove at", "a b c", [](zrinstance *i) { ZR_StackRemoveAt(i, 1); }, "a c", {}},
        {"remove below the bottom",
         "a b c",
         [](zrinstance *i) { ZR_StackRemoveAt(i, 3); },
         "a b c",
         {-1}},
        {"delete at", "a b c", [](zrinstance *i) { ZR_StackDeleteAt(i, 2); }, "a b", {}},
        {"delete arg with index = count",
         "a b c",
         [](zrinstance *i) {
             // With n = 2 only indexes 0 and 1 are arguments, so index 2 changes nothing, reports
             // no code and leaves n as it was.
             int64_t n = 2;
             ZR_StackDeleteArg(i, &n, 2);
             EXPECT_EQ(n, 2);
         },
         "a b c",
         {}},
        {"delete arg with a negative index",
         "a b c",
         [](zrinstance *i) {
             int64_t n = 2;
             ZR_StackDeleteArg(i, &n, -1);
             EXPECT_EQ(n, 2);
         },
         "a b c",
         {}},
        {"delete arg",
         "a b c",
         [](zrinstance *i) {
             // Removing b leaves one argument, so n drops from 2 to 1.
             int64_t n = 2;
             ZR_StackDeleteArg(i, &n, 1);
             EXPECT_EQ(n, 1);
         },
         "a c",
         {}},
        {"remove below with n = 0",
         "a b c",
         [](zrinstance *i) { ZR_StackRemoveBelow(i, 1, 0); },
         "a b c",
         {}},
        {"remove below",
         "a b c d e",
         [](zrinstance *i) { ZR_StackRemoveBelow(i, 2, 2); },
         "a b e",
         {}},
        {"remove below past the bottom",
         "a b c",
         [](zrinstance *i) { ZR_StackRemoveBelow(i, 2, 2); },
         "a b c",
         {-1}},
        {"remove below with a negative k",
         "a b c",
         [](zrinstance *i) { ZR_StackRemoveBelow(i, -1, 2); },
         "a b c",
         {-1}},
    });
}

TEST_F(Stack, Reorder) {
    // ZR_StackReverse reverses the frame's arguments from the given index down. Interleave splits
    // the arguments into a first half, which gets the odd one out, and a second half, then
    // alternates them: a b c with d e gives a d b e c. Only the innermost frame's cells take part.
    RunRows({
        {"reverse top 3",
         "a b c d",
         [](zrinstance *i) { ZR_StackReverseTop(i, 3); },
         "c b a d",
         {}},
        {"reverse top 5 at depth 3",
         "a b c",
         [](zrinstance *i) { ZR_StackReverseTop(i, 5); },
         "a b c",
         {-1}},
        {"reverse top 1", "a b", [](zrinstance *i) { ZR_StackReverseTop(i, 1); }, "a b", {}},
        {"reverse frame from 0",
         "a b c d |",
         [](zrinstance *i) { ZR_StackReverse(i, 0); },
         "d c b a |",
         {}},
        {"reverse frame from 1",
         "a b c d |",
         [](zrinstance *i) { ZR_StackReverse(i, 1); },
         "a d c b |",
         {}},
        {"reverse without a frame",
         "a b c d",
         [](zrinstance *i) { ZR_StackReverse(i, 0); },
         "a b c d",
         {-8}},
        {"interleave five",
         "a b c d e |",
         [](zrinstance *i) { ZR_StackInterleave(i, 0); },
         "a d b e c |",
         {}},
        {"interleave four",
         "a b c d |",
         [](zrinstance *i) { ZR_StackInterleave(i, 0); },
         "a c b d |",
         {}},
        {"interleave one", "a |", [](zrinstance *i) { ZR_StackInterleave(i, 0); }, "a |", {}},
        {"interleave none", "|", [](zrinstance *i) { ZR_StackInterleave(i, 0); }, "|", {}},
        {"interleave six",
         "a b c d e f |",
         [](zrinstance *i) { ZR_StackInterleave(i, 0); },
         "a d b e c f |",
         {}},
        {"interleave on a full stack needs no free cell",
         "a b c d e f g |",
         [](zrinstance *i) { ZR_StackInterleave(i, 0); },
         "a e b f c g d |",
         {}},
        {"interleave from 1",
         "x a b c d |",
         [](zrinstance *i) { ZR_StackInterleave(i, 1); },
         "x a c b d |",
         {}},
        {"interleave below an enclosing frame's cells",
         "a b c d | p q |",
         [](zrinstance *i) { ZR_StackInterleave(i, 0); },
         "a c b d | p q |",
         {}},
    });
}

TEST_F(Stack, Frames) {
    RunRows({
        {"nested frames: the outer count includes what the inner command left",
         "x y | a b |",
         [](zrinstance *i) {
             // Popping the inner frame removes its marker and returns its 2 arguments, x and y,
             // which now count toward the outer frame together with a and b. Dropping x and y and
             // pushing 7 leaves 3.
             EXPECT_EQ(ZR_StackPopFrame(i), 2);
             int64_t n = 2;
             ZR_StackDropArgs(i, &n);
             ZR_StackPushInt(i, 7);
             EXPECT_EQ(ZR_StackArgCount(i), 3);
         },
         "7 a b |",
         {}},
        {"pop frame without a frame",
         "a b",
         [](zrinstance *i) { EXPECT_EQ(ZR_StackPopFrame(i), 0); },
         "a b",
         {-8}},
        {"pop frame after its marker was popped with the arguments",
         "a |",
         [](zrinstance *i) {
             // The marker goes as an ordinary cell, so no frame is left to pop: the result is 0
             // and -8 is reported.
             ZR_StackPopRelease(i);
             ZR_StackPopRelease(i);
             EXPECT_EQ(ZR_StackPopFrame(i), 0);
         },
         "",
         {-8}},
        {"pop frame restores the enclosing frame",
         "a | b |",
         [](zrinstance *i) {
             // The inner frame held only b; its marker goes, and framePos and the count return to
             // the enclosing frame, whose arguments are now a and b.
             EXPECT_EQ(ZR_StackPopFrame(i), 1);
             EXPECT_EQ(i->framePos, 1);
             EXPECT_EQ(ZR_StackArgCount(i), 2);
         },
         "a b |",
         {}},
        {"drop frame with arguments above the marker",
         "a |",
         [](zrinstance *i) {
             // A frame that still has arguments is not dropped: -8 is reported and nothing
             // changes.
             int32_t before = i->framePos;
             ZR_StackDropFrame(i);
             EXPECT_EQ(i->framePos, before);
         },
         "a |",
         {-8}},
        {"drop an empty frame",
         "| x |",
         [](zrinstance *i) {
             // Removing the empty inner frame's marker leaves the frame whose marker is the bottom
             // cell, which reads as framePos 1, as in the pop-frame row above.
             ZR_StackDropFrame(i);
             EXPECT_EQ(i->framePos, 1);
         },
         "x |",
         {}},
        {"push frame on a full stack",
         "a b c d e f g |",
         [](zrinstance *i) {
             // Seven arguments and their marker fill all eight cells, so the new marker is refused
             // with -9 and the open frame stays as it was.
             int32_t before = i->framePos;
             EXPECT_FALSE(ZR_StackPushFrame(i));
             EXPECT_EQ(i->framePos, before);
             EXPECT_EQ(ZR_StackArgCount(i), 7);
         },
         "a b c d e f g |",
         {-9}},
    });
}

// A refused push or insert adds no reference, so Refs stays at 1 until the insert at index 2,
// which is the bottom of a two-cell stack.
TEST_F(Stack, PushOnAFullStackChangesNoCount) {
    Load(kFull);
    zrvalue s = Str("solo");
    RecordingHooksReset();
    EXPECT_FALSE(ZR_StackPush(&inst, s));
    EXPECT_EQ(Refs(s), 1);
    EXPECT_FALSE(ZR_StackInsertRefAt(&inst, 0, s));
    EXPECT_EQ(Refs(s), 1);
    EXPECT_EQ(RecordedErrorCodes(), (std::vector<int32_t>{-9, -9}));
    ClearStack();
    Load("a b");
    RecordingHooksReset();
    EXPECT_FALSE(ZR_StackInsertRefAt(&inst, 3, s));
    EXPECT_FALSE(ZR_StackInsertRefAt(&inst, -1, s));
    EXPECT_EQ(Refs(s), 1);
    EXPECT_EQ(RecordedErrorCodes(), (std::vector<int32_t>{-1, -1}));
    EXPECT_TRUE(ZR_StackInsertRefAt(&inst, 2, s));
    EXPECT_EQ(Refs(s), 2);
    EXPECT_EQ(Show(), "a b solo");
    EXPECT_TRUE(GuardsIntact());
    ZR_ItemRelease(s);
}

// ZR_StackPushResult takes over the caller's reference, so on refusal it releases it, and the
// single-reference item is freed.
TEST_F(Stack, RefusedResultIsReleased) {
    Load(kFull);
    zrvalue s = ZR_ItemAddUniq("mine", 4, ZR_TYPE_STRING, 0);
    RecordingHooksReset();
    EXPECT_FALSE(ZR_StackPushResult(&inst, s));
    EXPECT_FALSE(Live(s));
    EXPECT_EQ(RecordedErrorCodes(), (std::vector<int32_t>{-9}));
    EXPECT_TRUE(GuardsIntact());
}

// Str's reference plus the two pushes make 3.
TEST_F(Stack, CountsFollowPushesDropsAndMoves) {
    zrvalue s = Str("counted");
    EXPECT_TRUE(ZR_StackPush(&inst, s));
    EXPECT_TRUE(ZR_StackPush(&inst, s));
    EXPECT_EQ(Refs(s), 3);
    Load("a b");
    ZR_StackReverseTop(&inst, 4); // counted counted b a
    ZR_StackRemoveAt(&inst, 0);   // taken off without a release: ours now
    EXPECT_EQ(Refs(s), 3);
    // Unlike RemoveAt, DeleteAt releases the cell's reference.
    ZR_StackDeleteAt(&inst, 0);
    EXPECT_EQ(Refs(s), 2);
    zrvalue b = ZR_StackPopValue(&inst); // the popped value keeps its reference
    EXPECT_EQ(Text(b), "b");
    EXPECT_EQ(Show(), "a");
    ZR_ItemRelease(b);
    // This release is for the reference RemoveAt handed over; the last line then drops the one Str
    // gave.
    ZR_ItemRelease(s);
    EXPECT_EQ(Refs(s), 1);
    ZR_ItemRelease(s);
}

// An empty stack gives the null handle with -1, and the depth stays at 0.
TEST_F(Stack, PopValueOnAnEmptyStack) {
    RecordingHooksReset();
    EXPECT_EQ(ZR_StackPopValue(&inst), ZR_NULL_HANDLE);
    EXPECT_EQ(RecordedErrorCodes(), (std::vector<int32_t>{-1}));
    EXPECT_EQ(ZR_StackDepth(&inst), 0);
}

// A zero-filled instance has no cells: each push gives a single -9, the pop gives -1, and the
// argument count is 0 with -8.
TEST_F(Stack, ZeroInstanceRefusesEveryPush) {
    zrinstance zero{};
    RecordingHooksReset();
    EXPECT_FALSE(ZR_StackPushInt(&zero, 1));
    EXPECT_FALSE(ZR_StackPushFrame(&zero));
    EXPECT_EQ(ZR_StackPopValue(&zero), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_StackArgCount(&zero), 0);
    EXPECT_EQ(RecordedErrorCodes(), (std::vector<int32_t>{-9, -9, -9, -1, -8}));
}

} // namespace
