// The shared compile state: what the per-file reset clears and what carries
// over, the new-run reset, the bounded stacks, brace blocks of the plain and
// function kinds, the kinds whose closers are not built yet, and @LOOP.
#include <string>

#include "compiler/commands.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "compiler/modular.h"
#include "tests/compiler/compiler_fixture.h"

namespace {

// Has the shape assignHandler takes; it only serves to show whether that pointer survives each
// kind of reset.
int32_t AssignStub(char **, zrtoken *, int32_t) {
    return 0;
}

// A per-file name table whose slot 0 starts empty; a lookup fills it, and the per-file reset must
// empty it again.
char s_UnitPx[] = "px";
char *s_UnitWords[] = {nullptr, s_UnitPx};

class CompileStateTest : public CompilerTest {
  protected:
    // Every field of the state set to a non-initial value.
    static void FillEverything() {
        // Registering the table makes ResetCompilerState clear its slot 0, and the lookup just
        // after fills that slot so the clearing can be seen.
        RegisterPerFileNameTable(s_UnitWords);
        ASSERT_EQ(ZR_NameTableLookup(s_UnitWords, 2, "px"), 1);
        ASSERT_NE(s_UnitWords[0], nullptr);
        // The first LookupCommand builds the dictionary and fills CommandTable[0], which the
        // per-file reset must set back to null.
        ASSERT_GT(LookupCommand("add"), 0);
        ASSERT_NE(CommandTable[0], nullptr);
        zrcompilestate &s = g_State;
        // Every one of the ZR_STACK_RECORDS records is filled, not just those under the depths, so
        // the reset is checked across each whole stack.
        for (int i = 0; i < ZR_STACK_RECORDS; i++) {
            s.ifStack[i] = {7, 1, 1, 3};
            s.loopStack[i].id = 9;
            s.loopStack[i].withDepth = 2;
            s.loopStack[i].endUsed = 1;
            s.loopStack[i].step.present = 1;
            s.loopStack[i].step.token = MakeNumberToken("2");
            s.loopStack[i].liName = "_li9";
            s.whenStack[i] = {4, 1};
            s.functionStack[i] = {5, 1};
            s.blockStack[i] = {3, 10, 20};
        }
        s.ifDepth = 3;
        for (int32_t &head : s.ifChainHead)
            head = 2;
        s.ifId = 11;
        s.loopDepth = 4;
        s.loopId = 12;
        s.whenDepth = 5;
        s.whenId = 13;
        s.functionDepth = 6;
        s.functionId = 14;
        s.blockDepth = 7;
        s.pendingBlockKind = 3;
        s.untilId = 15;
        s.inputId = 16;
        s.imageFadeId = 17;
        s.waitId = 19;
        s.withDepth = 2;
        s.declareSlot = 21;
        s.assignHandler = AssignStub;
        // Set to 0 because a new run sets it to 1, while the per-file reset leaves it alone.
        g_State.atVarFlag = 0;
        // The 16-byte scratch buffer becomes the output target so that OpenTail and OpenBlockTail
        // can count open tails, a count the per-file reset must zero.
        char *cursor = s_Scratch;
        SetOutputTarget({s_Scratch, s_Scratch + sizeof s_Scratch, "test"});
        OpenTail(&cursor);
        OpenBlockTail(&cursor);
        AppendStatementRecord("x = 1", 2);
        g_State.lineCounter = 3;
        g_State.statementLine = 2;
        MarkCommandUsed(CMD_ADD);
        // Allocated with ZR_MemAlloc; the per-file reset keeps it, and ResetCompilerRun leaves the
        // field null.
        s.listing = (char *)ZR_MemAlloc(8);
        s.listingPath = "x.log";
        s.loadingPath = "C:\\x.zrs";
        s.sourceName = "C:\\y.zrs";
        s.zrcPath = "x.zrc";
        s.noLineRecords = true;
        s.playerResourceFound = true;
        s.modules.resize(3);
        s.modules[1].off = 1;
        s.moduleSlots["print"] = 1;
        s.coreObjects.push_back("core.obj");
    }

    static void ExpectPerFileCleared() {
        // Fields of each stack record are summed so that one assert covers a record. Every value
        // FillEverything wrote was positive, so a zero sum means each was reset. declareSlot
        // returns to 1, not 0, and loop step tokens end up freed with no text.
        const zrcompilestate &s = g_State;
        EXPECT_EQ(CommandTable[0], nullptr);
        EXPECT_EQ(s_UnitWords[0], nullptr);
        EXPECT_EQ(s.declareSlot, 1u);
        EXPECT_EQ(s.waitId, 0u);
        EXPECT_EQ(s.ifDepth, 0);
        EXPECT_EQ(s.ifId, 0u);
        EXPECT_EQ(s.loopDepth, 0);
        EXPECT_EQ(s.loopId, 0u);
        EXPECT_EQ(s.whenDepth, 0);
        EXPECT_EQ(s.whenId, 0u);
        EXPECT_EQ(OpenTailCount(), 0);
        EXPECT_EQ(s.openTails, 0);
        for (int i = 0; i < ZR_STACK_RECORDS; i++) {
            const zrlooprecord &loop = s.loopStack[i];
            ASSERT_EQ(s.ifStack[i].id + s.ifStack[i].elseSeen + s.ifStack[i].elseIfLink +
                          s.ifStack[i].withDepth,
                      0u)
                << i;
            ASSERT_EQ(loop.id + loop.withDepth + loop.endUsed + loop.step.present, 0u) << i;
            ASSERT_EQ(loop.step.token.kind, TOKEN_FREED) << i;
            ASSERT_EQ(loop.step.token.Text(), nullptr) << i;
            ASSERT_TRUE(loop.liName.empty()) << i;
            ASSERT_EQ(s.whenStack[i].id + s.whenStack[i].withDepth, 0u) << i;
            ASSERT_EQ(s.ifChainHead[i], 0) << i;
        }
    }

    // Large enough for the two tails FillEverything opens.
    static char s_Scratch[16];
};
char CompileStateTest::s_Scratch[16];

TEST_F(CompileStateTest, PerFileResetAndCarryOver) {
    FillEverything();
    ResetCompilerState();
    ExpectPerFileCleared();

    // The other column carries over to the next file.
    const zrcompilestate &s = g_State;
    // These fields carry over a file boundary: function and block stacks, the until, input and
    // image-fade counters, the WITH depth, the handler, the statement records, used commands, the
    // output target, line counters, paths and module lists.
    EXPECT_EQ(s.functionDepth, 6);
    EXPECT_EQ(s.functionId, 14u);
    EXPECT_EQ(s.functionStack[6].id, 5u);
    EXPECT_EQ(s.blockDepth, 7);
    EXPECT_EQ(s.blockStack[0].startLine, 10u);
    EXPECT_EQ(s.pendingBlockKind, 3u);
    EXPECT_EQ(s.untilId, 15u);
    EXPECT_EQ(s.inputId, 16u);
    EXPECT_EQ(s.imageFadeId, 17u);
    EXPECT_EQ(s.withDepth, 2);
    EXPECT_EQ(s.assignHandler, AssignStub);
    EXPECT_EQ(g_State.atVarFlag, 0);
    EXPECT_EQ(StatementRecordCount(), 1);
    EXPECT_EQ(g_State.usedCommands[CMD_ADD], 1);
    EXPECT_EQ(g_State.output.start, s_Scratch);
    EXPECT_EQ(g_State.lineCounter, 3);
    EXPECT_EQ(g_State.statementLine, 2);
    EXPECT_NE(g_State.listing, nullptr);
    EXPECT_STREQ(g_State.listingPath, "x.log");
    EXPECT_EQ(g_State.loadingPath, "C:\\x.zrs");
    EXPECT_EQ(g_State.sourceName, "C:\\y.zrs");
    EXPECT_STREQ(g_State.zrcPath, "x.zrc");
    EXPECT_TRUE(g_State.noLineRecords);
    EXPECT_TRUE(g_State.playerResourceFound);
    EXPECT_EQ(g_State.modules.size(), 3u);
    EXPECT_EQ(g_State.moduleSlots.size(), 1u);
    EXPECT_EQ(g_State.coreObjects.size(), 1u);

    // The registered table is looked up again in the new store.
    ZR_ItemsInit(0);
    ResetCompilerState();
    EXPECT_EQ(ZR_NameTableLookup(s_UnitWords, 2, "px"), 1);
}

// A long run keeps only its newest statements, the ones the error box
// shows: the box after 100 statements lists statements 68 to 99.
TEST_F(CompileStateTest, OnlyTheNewestStatementsAreKept) {
    // Record positions count every statement ever appended, but only the newest 32 are held. After
    // 100 statements, positions 68 (100 - 32) to 99 answer, and 0 and 100 give null.
    for (int i = 0; i < 100; i++)
        AppendStatementRecord(("s" + std::to_string(i)).c_str(), uint32_t(i + 1));
    EXPECT_EQ(StatementRecordCount(), 100);
    EXPECT_EQ(StatementRecordAt(0), nullptr);
    EXPECT_EQ(StatementRecordAt(100), nullptr);
    ASSERT_NE(StatementRecordAt(68), nullptr);
    EXPECT_STREQ(StatementRecordAt(68)->text, "s68");
    EXPECT_STREQ(NewestStatementRecord()->text, "s99");
    EXPECT_EQ(NewestStatementRecord()->line, 100u);
    // The box is a header line, then each statement after a CRLF and 17 spaces.
    std::string expected = "ZRCOMP Error at Line 5 m\r\n";
    for (int i = 68; i < 100; i++)
        expected += "\r\n                 s" + std::to_string(i);
    EXPECT_EQ(FatalBoxText("m", 5, StatementRecordAt(68), 32), expected);
}

TEST_F(CompileStateTest, NewRunResetsBothColumns) {
    FillEverything();
    ResetCompilerRun();
    ExpectPerFileCleared();
    const zrcompilestate &s = g_State;
    EXPECT_EQ(s.functionDepth, 0);
    EXPECT_EQ(s.functionId, 0u);
    EXPECT_EQ(s.blockDepth, 0);
    EXPECT_EQ(s.pendingBlockKind, 0u);
    for (int i = 0; i < ZR_STACK_RECORDS; i++) {
        ASSERT_EQ(s.functionStack[i].id + s.functionStack[i].withDepth, 0u) << i;
        ASSERT_EQ(s.blockStack[i].kind + s.blockStack[i].startLine + s.blockStack[i].endLine, 0u)
            << i;
    }
    EXPECT_EQ(s.untilId + s.inputId + s.imageFadeId, 0u);
    EXPECT_EQ(s.withDepth, 0);
    EXPECT_EQ(s.assignHandler, nullptr);
    EXPECT_EQ(g_State.atVarFlag, 1);
    EXPECT_EQ(StatementRecordCount(), 0);
    EXPECT_EQ(NewestStatementRecord(), nullptr);
    EXPECT_EQ(CurrentLineCounter(), 0);
    EXPECT_EQ(g_State.statementLine, 0);
    EXPECT_EQ(g_State.usedCommands[CMD_ADD], 0);
    EXPECT_EQ(s.output.start, nullptr);
    EXPECT_EQ(s.output.limit, nullptr);
    EXPECT_STREQ(s.output.name, "listing");
    EXPECT_EQ(s.listing, nullptr);
    EXPECT_EQ(s.listingPath, nullptr);
    EXPECT_EQ(s.loadingPath, "");
    EXPECT_EQ(s.sourceName, "");
    EXPECT_STREQ(CurrentSourceName(), "");
    EXPECT_EQ(s.zrcPath, nullptr);
    EXPECT_FALSE(s.noLineRecords);
    EXPECT_FALSE(s.playerResourceFound);
    ASSERT_EQ(s.modules.size(), 1u);
    EXPECT_EQ(s.modules[0].off, 0);
    EXPECT_TRUE(s.moduleSlots.empty());
    EXPECT_TRUE(s.coreObjects.empty());
    for (const zrstmtrecord &record : s.records)
        ASSERT_EQ(record.text, nullptr);
    EXPECT_EQ(s.recordCount, 0);
    EXPECT_EQ(s.recordTotal, 0);
}

// Records 1..998 hold; the push that would reach 999 is refused.
TEST_F(CompileStateTest, PushStackDepthBound) {
    // PushStackDepth returns the new depth: 0 gives 1 and 997 gives 998. A push from 998 is fatal
    // and leaves the depth at 998.
    int32_t depth = 0;
    EXPECT_EQ(PushStackDepth(&depth, "ifs nested too deep"), 1);
    depth = 997;
    EXPECT_EQ(PushStackDepth(&depth, "ifs nested too deep"), 998);
    zrfatalerror error = Fatal([&] { PushStackDepth(&depth, "ifs nested too deep"); });
    EXPECT_EQ(error.message, "ifs nested too deep");
    EXPECT_FALSE(error.hasDetail);
    EXPECT_EQ(depth, 998);
}

// A block's start line is statementLine when "{" is handled (4 and 5), and its end line is
// lineCounter when its "}" closes (7 for the inner block, 9 for the outer).
TEST_F(CompileStateTest, PlainBlocksMarkRecordsAndLines) {
    // "{" on line 4 and "{" on line 5 (the counter already past each),
    // then their "}". A block starts on the line of its statement.
    g_State.statementLine = 4;
    AppendStatementRecord("{", 5);
    g_State.lineCounter = 5;
    OpenBlock();
    g_State.statementLine = 5;
    AppendStatementRecord("  {", 6);
    g_State.lineCounter = 6;
    OpenBlock();
    EXPECT_EQ(g_State.blockDepth, 2);
    EXPECT_EQ(g_State.blockStack[0].startLine, 4u);
    EXPECT_EQ(g_State.blockStack[1].startLine, 5u);
    EXPECT_EQ(g_State.blockStack[1].kind, 0u);
    for (uint32_t line : {7u, 9u}) {
        AppendStatementRecord("}", line);
        g_State.lineCounter = (int32_t)line;
        CloseBlock(&cursor_, 0);
    }
    EXPECT_EQ(Written(), "");
    EXPECT_EQ(g_State.blockDepth, 0);
    EXPECT_EQ(g_State.blockStack[1].endLine, 7u);
    EXPECT_EQ(g_State.blockStack[0].endLine, 9u);
    struct Row {
        uint8_t opened;
        uint32_t openDepth;
        uint8_t closed;
        uint32_t closeDepth;
    } rows[] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 1, 0}};
    ASSERT_EQ(StatementRecordCount(), 4);
    for (int i = 0; i < 4; i++) {
        const zrstmtrecord &record = *StatementRecordAt(i);
        EXPECT_EQ(record.opened, rows[i].opened) << i;
        EXPECT_EQ(record.openDepth, rows[i].openDepth) << i;
        EXPECT_EQ(record.closed, rows[i].closed) << i;
        EXPECT_EQ(record.closeDepth, rows[i].closeDepth) << i;
    }
    // The box shows the pairs with the same level.
    std::string box = FatalBoxText("m", 1, StatementRecordAt(0), 4);
    EXPECT_NE(box.find("OPEN  1  {\r\nOPEN  2    {\r\nCLOSE 2  }\r\nCLOSE 1  }"), std::string::npos)
        << box;
}

// What a function header leaves for its block: a function record and the
// pending kind 3.
void OpenFunction(uint32_t withDepth) {
    // Mirrors a function header: a new function id, a pushed function record, and pending kind 3,
    // which OpenBlock consumes and sets back to 0.
    uint32_t id = ++g_State.functionId;
    int32_t depth = PushStackDepth(&g_State.functionDepth, "functions nested too deep");
    g_State.functionStack[depth] = {id, withDepth};
    g_State.pendingBlockKind = 3;
    OpenBlock();
}

TEST_F(CompileStateTest, FunctionBlockAndUnmatchedClose) {
    g_State.statementLine = 1;
    AppendStatementRecord("function f {", 2);
    g_State.lineCounter = 2;
    OpenFunction(0);
    EXPECT_EQ(g_State.pendingBlockKind, 0u);
    g_State.statementLine = 2;
    AppendStatementRecord("}", 3);
    g_State.lineCounter = 3;
    // Closing a kind-3 block writes the function's end code, using its id 1, and pops the function
    // stack.
    CloseBlock(&cursor_, 0);
    EXPECT_EQ(Written(), "_return _endfunction1 _label ");
    EXPECT_EQ(g_State.functionDepth, 0);

    g_State.statementLine = 3;
    AppendStatementRecord("}", 4);
    zrfatalerror error = Fatal([&] { CloseBlock(&cursor_, 0); });
    EXPECT_EQ(error.message, "Close brace without matching open brace");
    EXPECT_EQ(error.detail, "Brace Start Line:1");
    EXPECT_EQ(error.console,
              "\n\nERROR at Line 3\nClose brace without matching open brace: Brace Start Line:1\n");
    std::string box = FatalBoxText(error.message.c_str(), 3, StatementRecordAt(0), 3);
    EXPECT_EQ(box, "ZRCOMP Error at Line 3 Close brace without matching open brace\r\n"
                   "\r\nOPEN  1  function f {\r\nCLOSE 1  }\r\n                 }");
}

TEST_F(CompileStateTest, CloseBeforeAnyBlock) {
    // With statementLine still 0, the console text has no "at Line" part and the start line reads
    // 0.
    zrfatalerror error = Fatal([&] { CloseBlock(&cursor_, 0); });
    EXPECT_EQ(error.detail, "Brace Start Line:0");
    EXPECT_EQ(error.console,
              "\n\nERROR Close brace without matching open brace: Brace Start Line:0\n");
}

TEST_F(CompileStateTest, FunctionBlockFaults) {
    // A block of kind 3 with no function open.
    g_State.pendingBlockKind = 3;
    OpenBlock();
    zrfatalerror error = Fatal([&] { CloseBlock(&cursor_, 0); });
    EXPECT_EQ(error.message, "endfunction without function");
    EXPECT_FALSE(error.hasDetail);

    // A WITH opened inside the function and not ended before its "}".
    ResetCompilerRun();
    // ResetCompilerRun cleared the output target, so a new one is set before code is written.
    UseOutput(64);
    OpenFunction(0);
    g_State.withDepth = 1;
    // The function's end code is written before the WITH fault is raised, as Written() shows.
    error = Fatal([&] { CloseBlock(&cursor_, 0); });
    EXPECT_EQ(error.message, "with statement crosses a function statement");
    EXPECT_EQ(Written(), "_return _endfunction1 _label ");
}

// The function and block stacks survive the per-file reset: a function
// opened in one file closes in the next, and ids go on counting.
TEST_F(CompileStateTest, FunctionAcrossFiles) {
    // Function ids go on counting after the per-file reset, so the second function ends as
    // _endfunction2.
    OpenFunction(0);
    ZR_ItemsInit(0);
    ResetCompilerState();
    CloseBlock(&cursor_, 0);
    OpenFunction(0);
    CloseBlock(&cursor_, 0);
    EXPECT_EQ(Written(), "_return _endfunction1 _label _return _endfunction2 _label ");
}

// 1,000 open blocks fit; one more is refused, the stack as it was.
TEST_F(CompileStateTest, BlockBound) {
    // The block stack takes all ZR_STACK_RECORDS (1000) entries, unlike PushStackDepth, which
    // refuses past 998.
    for (int i = 0; i < ZR_STACK_RECORDS; i++)
        OpenBlock();
    EXPECT_EQ(g_State.blockDepth, 1000);
    zrfatalerror error = Fatal([] { OpenBlock(); });
    EXPECT_EQ(error.message, "blocks nested too deep");
    EXPECT_FALSE(error.hasDetail);
    EXPECT_EQ(g_State.blockDepth, 1000);
    for (int i = 0; i < ZR_STACK_RECORDS; i++)
        CloseBlock(&cursor_, 0);
    EXPECT_EQ(g_State.blockDepth, 0);
}

// Every block kind has its end code: closing a block of any kind either
// writes code or reports what is wrong with the construct, never a refusal.
TEST_F(CompileStateTest, EveryBlockKindHasACloser) {
    for (uint32_t kind = 0; kind < ZR_BLOCK_KINDS; kind++) {
        // Both resets run before each kind so nothing left from one kind's construct reaches the
        // next.
        ResetCompilerRun();
        ResetCompilerState();
        g_State.pendingBlockKind = kind;
        OpenBlock();
        try {
            CloseBlock(&cursor_, 0);
        } catch (const zrfatalerror &error) {
            EXPECT_NE(error.message, "Statement not supported yet") << kind;
        }
        // Depth returns to 0 even when closing throws, so the block is popped before its fault is
        // reported.
        EXPECT_EQ(g_State.blockDepth, 0) << kind;
    }
}

TEST_F(CompileStateTest, ResolveLoopName) {
    zrfatalerror error = Fatal([] { ResolveLoopName("loop"); });
    EXPECT_EQ(error.message, "Use of @LOOP with no loop");
    EXPECT_FALSE(error.hasDetail);

    g_State.loopDepth = 1;
    error = Fatal([] { ResolveLoopName("Loop"); }); // an open loop without a name
    EXPECT_EQ(error.message, "Use of @LOOP with no loop");

    // The answers fit a search from slot loopDepth downward for the first named record. At depth
    // 3, slot 3 is empty, so slot 2's "_li7" is used; at depth 1 it is slot 1's "_li3". Names
    // other than "loop" in any case come back unchanged.
    g_State.loopStack[1].liName = "_li3";
    g_State.loopDepth = 3;
    g_State.loopStack[2].liName = "_li7";
    struct Row {
        const char *name;
        const char *resolved;
    } rows[] = {{"loop", "_li7"},   {"LOOP", "_li7"}, {"lOoP", "_li7"},
                {"loops", "loops"}, {"x", "x"},       {"", ""}};
    for (const Row &row : rows)
        EXPECT_EQ(ResolveLoopName(row.name), row.resolved) << row.name;
    g_State.loopDepth = 1;
    EXPECT_EQ(ResolveLoopName("loop"), "_li3");
}

} // namespace
