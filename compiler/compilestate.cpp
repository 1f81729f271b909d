// The compile state shared by the statement compilers, its per-file and
// per-run resets, the brace-block stack and the depth-bounded stacks.
#include "compiler/compilestate.h"

#include <cstdio>
#include <cstring>

#include "compiler/commands.h"
#include "compiler/control.h"
#include "compiler/diagnostics.h"
#include "compiler/events.h"
#include "compiler/lexer.h"
#include "compiler/loops.h"
#include "compiler/modular.h"
#include "compiler/testing.h"
#include "compiler/writer.h"
#include "runtime/zrruntime.h"

zrcompilestate g_State;

// Tables whose slot 0 caches a dictionary of the current item store.
#define PER_FILE_TABLES 8
static zrnametable s_PerFileTables[PER_FILE_TABLES];
static int32_t s_PerFileTableCount;

void RegisterPerFileNameTable(zrnametable table) {
    if (!table)
        return;
    for (int32_t i = 0; i < s_PerFileTableCount; i++)
        if (s_PerFileTables[i] == table)
            return;
    if (s_PerFileTableCount == PER_FILE_TABLES)
        ZR_RuntimeInternalError("more per-file name tables than the reset list holds");
    s_PerFileTables[s_PerFileTableCount++] = table;
}

void ResetCompilerState(void) {
    // The caches point into the store of the previous file. They stay in
    // their tables: the name-table lookup also keys each cache on the store
    // generation, so a cache of an earlier store is never used.
    CommandNameTable()[0] = nullptr;
    WhenEventTable[0] = nullptr;
    for (int32_t i = 0; i < s_PerFileTableCount; i++)
        s_PerFileTables[i][0] = nullptr;
    g_State.declareSlot = 1;
    g_State.waitId = 0;
    // Fresh records also free the tokens of loops a file left open.
    for (zrifrecord &record : g_State.ifStack)
        record = zrifrecord();
    g_State.ifDepth = 0;
    g_State.ifId = 0;
    g_State.loopStack.Clear();
    g_State.loopDepth = 0;
    g_State.loopId = 0;
    for (zrnestrecord &record : g_State.whenStack)
        record = zrnestrecord();
    g_State.whenDepth = 0;
    g_State.whenId = 0;
    for (int32_t &head : g_State.ifChainHead)
        head = 0;
    g_State.openTails = 0;
}

void ResetCompilerRun(void) {
    ResetCompilerState();
    for (zrnestrecord &record : g_State.functionStack)
        record = zrnestrecord();
    g_State.functionDepth = 0;
    g_State.functionId = 0;
    for (zrblockrecord &record : g_State.blockStack)
        record = zrblockrecord();
    g_State.blockDepth = 0;
    g_State.pendingBlockKind = 0;
    g_State.untilId = 0;
    g_State.inputId = 0;
    g_State.imageFadeId = 0;
    g_State.withDepth = 0;
    g_State.assignHandler = nullptr;
    g_State.atVarFlag = 1;
    g_State.output = {nullptr, nullptr, "listing"};

    for (zrstmtrecord &record : g_State.records) {
        ZR_MemFree(record.text);
        record = zrstmtrecord{};
    }
    g_State.recordCount = 0;
    g_State.recordTotal = 0;
    g_State.lineCounter = 0;
    g_State.statementLine = 0;
    if (g_State.listing) {
        ZR_MemFree(g_State.listing);
        g_State.listing = nullptr;
    }
    g_State.listingPath = nullptr;
    g_State.listingStream = nullptr;
    g_State.loadingPath.clear();
    g_State.sourceName.clear();
    g_State.zrcPath = nullptr;

    memset(g_State.usedCommands, 0, sizeof g_State.usedCommands);
    g_State.noLineRecords = false;
    g_State.playerResourceFound = false;
    g_State.modules.assign(1, zrmodule{});
    g_State.moduleSlots.clear();
    g_State.coreObjects.clear();
}

int32_t PushStackDepth(int32_t *depth, const char *message) {
    if (*depth + 1 >= ZR_STACK_RECORDS - 1)
        ReportFatal(message, nullptr);
    return ++*depth;
}

// ---------------------------------------------------------------------------
// Brace blocks
// ---------------------------------------------------------------------------

void OpenBlock(void) {
    if (g_State.blockDepth >= ZR_STACK_RECORDS)
        ReportFatal("blocks nested too deep", nullptr);
    if (zrstmtrecord *record = NewestStatementRecord()) {
        record->opened = 1;
        record->openDepth = (uint32_t)g_State.blockDepth;
    }
    zrblockrecord &block = g_State.blockStack[g_State.blockDepth];
    // The line the opening statement starts on: the counter has already
    // passed its line end and any blank lines after it.
    block.startLine = (uint32_t)g_State.statementLine;
    block.kind = g_State.pendingBlockKind;
    g_State.blockDepth++;
    g_State.pendingBlockKind = 0;
}

static void ClosePlainBlock(char **, uint8_t) {}

static void CloseFunctionBlock(char **output, uint8_t) {
    if (g_State.functionDepth < 1)
        ReportFatal("endfunction without function", nullptr);
    const zrnestrecord &function = g_State.functionStack[g_State.functionDepth];
    EmitCommandIdx(output, CMD_RETURN);
    EmitLabelDef(output, "_endfunction", (int32_t)function.id);
    if ((int32_t)function.withDepth != g_State.withDepth)
        ReportFatal("with statement crosses a function statement", nullptr);
    g_State.functionDepth--;
}

// By block kind: plain, if, else, function, loop, when, while, with.
static const zrblockcloser s_BlockClosers[ZR_BLOCK_KINDS] = {
    ClosePlainBlock,    // 0 plain
    CloseIfBlock,       // 1 if
    CloseElseBlock,     // 2 else
    CloseFunctionBlock, // 3 function
    CloseLoopBlock,     // 4 loop
    CloseWhenBlock,     // 5 when
    CloseWhileBlock,    // 6 while
    CloseWithBlock,     // 7 with
};

void CloseBlock(char **output, uint8_t elseFollows) {
    if (g_State.blockDepth < 1) {
        char detail[64];
        snprintf(detail, sizeof detail, "Brace Start Line:%d",
                 (int)g_State.blockStack[0].startLine);
        ReportFatal("Close brace without matching open brace", detail);
    }
    zrblockrecord &block = g_State.blockStack[--g_State.blockDepth];
    uint32_t kind = block.kind;
    block.endLine = (uint32_t)CurrentLineCounter();
    if (zrstmtrecord *record = NewestStatementRecord()) {
        record->closed = 1;
        record->closeDepth = (uint32_t)g_State.blockDepth;
    }
    g_State.pendingBlockKind = 0;
    if (kind >= ZR_BLOCK_KINDS)
        ZR_RuntimeInternalError("brace block of an unknown kind");
    s_BlockClosers[kind](output, elseFollows);
}

// ---------------------------------------------------------------------------
// Loops
// ---------------------------------------------------------------------------

std::string ResolveLoopName(const std::string &name) {
    if (ZR_StrICmp(name.c_str(), "loop") != 0)
        return name;
    for (int32_t depth = g_State.loopDepth; depth >= 1; depth--)
        if (!g_State.loopStack[depth].liName.empty())
            return g_State.loopStack[depth].liName;
    ReportFatal("Use of @LOOP with no loop", nullptr);
}
