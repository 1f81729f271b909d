// The control-flow statements. Control flow is written with generated labels
// and the jumps _goto, _if (jump when true) and _ifnot (jump when false);
// nesting lives on the IF and loop stacks of the compile state.
#include "compiler/control.h"

#include "compiler/commands.h"
#include "compiler/compilestate.h"
#include "compiler/diagnostics.h"
#include "compiler/statement.h"
#include "compiler/writer.h"
#include "runtime/zrruntime.h"

static bool WordIs(const zrtoken &token, const char *word) {
    return token.hasText && ZR_StrICmp(token.text.c_str(), word) == 0;
}

static void CheckIfWith(const zrifrecord &record) {
    if ((int32_t)record.withDepth != g_State.withDepth)
        ReportFatal("with statement crosses a if statement", nullptr);
}

static zrifrecord &PushIf(uint8_t elseSeen, uint8_t elseIfLink) {
    int32_t depth = PushStackDepth(&g_State.ifDepth, "ifs nested too deep");
    zrifrecord &record = g_State.ifStack[depth];
    record.id = ++g_State.ifId;
    record.elseSeen = elseSeen;
    record.elseIfLink = elseIfLink;
    record.withDepth = (uint32_t)g_State.withDepth;
    g_State.ifChainHead[depth] = elseIfLink ? g_State.ifChainHead[depth - 1] : depth;
    return record;
}

static void PopIf(void) {
    g_State.ifStack[g_State.ifDepth] = zrifrecord();
    g_State.ifDepth--;
}

// The innermost loop for CONTINUE and BREAK; message when none is open.
static zrlooprecord &InnermostLoop(const char *message) {
    if (g_State.loopDepth < 1)
        ReportFatal(message, nullptr);
    return g_State.loopStack[g_State.loopDepth];
}

// The loop's top (CONTINUE) or its exit (BREAK); a BEGINLOOP end writes
// these labels only when something jumps to them.
static void PutLoopTarget(char **output, zrlooprecord &loop, bool toEnd) {
    if (loop.isWhile) {
        PutNumberedWord(output, toEnd ? "_endwhile" : "_while", (int32_t)loop.id);
    } else if (toEnd) {
        PutNumberedWord(output, "_endloop", (int32_t)loop.id);
        loop.endUsed = 1;
    } else {
        PutNumberedWord(output, "_continueloop", (int32_t)loop.id);
        loop.continueUsed = 1;
    }
}

void EmitElseChainLabel(char **output, const char *prefix) {
    PutNumberedWord(output, prefix,
                    (int32_t)g_State.ifStack[g_State.ifChainHead[g_State.ifDepth]].id);
}

int32_t CompileIf(char **output, zrtoken *args, int32_t count, uint32_t isElseIf) {
    TakeTrailingBrace(args, &count, 1);
    bool gosub = count >= 2 && WordIs(args[1], "gosub");
    // IF cond RETURN value...: the values follow as RETURN's arguments.
    bool conditionalReturn = count >= 2 && !gosub && WordIs(args[1], "return");
    if (count > 2 && !gosub && !conditionalReturn)
        ReportFatal("too many parameters for if", nullptr);
    if (count == 0)
        return 0;
    // Without a label the call would be "{()}", a call of nothing.
    if (gosub && count == 2)
        ReportFatal("gosub without label", nullptr);
    PutTokenWord(output, args[0]);
    FreeToken(&args[0]);

    if (count == 1 || conditionalReturn) {
        // A conditional return is the block IF cond / RETURN / ENDIF on one
        // line: it stands apart from any ELSE IF chain it is written in, and
        // RETURN refuses it inside a WITH as it refuses a plain one.
        zrifrecord &record = PushIf(0, conditionalReturn ? 0 : isElseIf);
        PutNumberedWord(output, "_else", (int32_t)record.id);
        EmitCommandIdx(output, CMD_IFNOT);
        if (conditionalReturn) {
            FreeToken(&args[1]);
            CompileReturn(output, args + 2, count - 2);
            CompileEndIf(output);
        }
        return 0;
    }
    if (!gosub) {
        if (WordIs(args[1], "continue"))
            PutLoopTarget(output, InnermostLoop("continue without loop"), false);
        else if (WordIs(args[1], "break"))
            PutLoopTarget(output, InnermostLoop("break without loop"), true);
        else
            PutTokenWord(output, args[1]);
        FreeToken(&args[1]);
        EmitCommandIdx(output, CMD_IF);
        return 0;
    }

    // IF cond GOSUB label arg...: the call shape of a plain GOSUB, skipped
    // when the condition is false.
    FreeToken(&args[1]);
    zrifrecord &record = PushIf(1, 0);
    int32_t id = (int32_t)record.id;
    PutNumberedWord(output, "_endif", id);
    EmitCommandIdx(output, CMD_IFNOT);
    OpenBlockTail(output);
    OpenTail(output);
    EmitArgsReverse(output, args + 2, count - 2);
    EmitCommandClose(output, nullptr, 0);
    CloseBlockTail(output);
    EmitLabelDef(output, "_endif", id);
    CheckIfWith(record);
    PopIf();
    return 0;
}

int32_t CompileElse(char **output, zrtoken *args, int32_t count) {
    bool elseIf = false;
    if (count >= 1) {
        if (WordIs(args[0], "if")) {
            RemoveFirstArg(args, &count);
            elseIf = true;
        } else if (!(args[0].hasText && args[0].text == "{")) {
            ReportFatal("else is not valid with any parameters", nullptr);
        }
    }
    TakeTrailingBrace(args, &count, elseIf ? 1 : 2);
    if (g_State.ifDepth < 1)
        ReportFatal("else without if", nullptr);
    zrifrecord &top = g_State.ifStack[g_State.ifDepth];
    // A second ELSE would define this IF's _else label twice.
    if (top.elseSeen)
        ReportFatal("else after else", nullptr);
    top.elseSeen = 1;
    EmitElseChainLabel(output, "_endif");
    EmitCommandIdx(output, CMD_GOTO);
    EmitLabelDef(output, "_else", (int32_t)top.id);
    if (elseIf)
        return CompileIf(output, args, count, 1);
    FreeArgs(args, count);
    return 0;
}

void CompileEndIf(char **output) {
    g_State.pendingBlockKind = 0;
    if (g_State.ifDepth < 1)
        ReportFatal("endif without if", nullptr);
    if (!g_State.ifStack[g_State.ifDepth].elseSeen)
        EmitLabelDef(output, "_else", (int32_t)g_State.ifStack[g_State.ifDepth].id);
    while (g_State.ifStack[g_State.ifDepth].elseIfLink) {
        CheckIfWith(g_State.ifStack[g_State.ifDepth]);
        PopIf();
    }
    const zrifrecord &head = g_State.ifStack[g_State.ifDepth];
    EmitLabelDef(output, "_endif", (int32_t)head.id);
    CheckIfWith(head);
    PopIf();
}

int32_t CompileWhile(char **output, zrtoken *args, int32_t count) {
    TakeTrailingBrace(args, &count, 6);
    if (count != 1)
        ReportFatal("Only a single expression is valid for while", nullptr);
    EmitLabelDef(output, "_while", (int32_t)(g_State.loopId + 1));
    PutTokenWord(output, args[0]);
    FreeToken(&args[0]);
    int32_t depth = PushStackDepth(&g_State.loopDepth, "whiles nested too deep");
    zrlooprecord &record = g_State.loopStack[depth];
    record = zrlooprecord();
    record.id = ++g_State.loopId;
    record.withDepth = (uint32_t)g_State.withDepth;
    record.isWhile = 1;
    PutNumberedWord(output, "_endwhile", (int32_t)record.id);
    EmitCommandIdx(output, CMD_IFNOT);
    return 0;
}

void CompileEndWhile(char **output) {
    g_State.pendingBlockKind = 0;
    if (g_State.loopDepth < 1)
        ReportFatal("endwhile without while", nullptr);
    zrlooprecord &record = g_State.loopStack[g_State.loopDepth];
    PutNumberedWord(output, "_while", (int32_t)record.id);
    EmitCommandIdx(output, CMD_GOTO);
    if (!record.isWhile)
        ReportFatal("endwhile without while", nullptr);
    EmitLabelDef(output, "_endwhile", (int32_t)record.id);
    if ((int32_t)record.withDepth != g_State.withDepth)
        ReportFatal("with statement crosses a while loop", nullptr);
    record = zrlooprecord();
    g_State.loopDepth--;
}

int32_t CompileUntil(char **output, zrtoken *args, int32_t count) {
    if (count != 1)
        ReportFatal("Only a single expression is valid for until", nullptr);
    int32_t id = (int32_t)++g_State.untilId;
    EmitLabelDef(output, "_until", id);
    PutTokenWord(output, args[0]);
    FreeToken(&args[0]);
    PutNumberedWord(output, "_until", id);
    EmitCommandIdx(output, CMD_IFNOT);
    return 0;
}

// CONTINUE and BREAK: the innermost loop's target, or the one given.
static int32_t CompileLoopJump(char **output, zrtoken *args, int32_t count, bool toEnd) {
    zrlooprecord &loop = InnermostLoop(toEnd ? "break without loop" : "continue without loop");
    if (count > 1)
        ReportFatal(toEnd ? "too many parameters for break" : "too many parameters for continue",
                    nullptr);
    if (count == 1) {
        PutTokenWord(output, args[0]);
        FreeToken(&args[0]);
    } else {
        PutLoopTarget(output, loop, toEnd);
    }
    EmitCommandIdx(output, CMD_GOTO);
    return 0;
}

int32_t CompileContinue(char **output, zrtoken *args, int32_t count) {
    return CompileLoopJump(output, args, count, false);
}

int32_t CompileBreak(char **output, zrtoken *args, int32_t count) {
    return CompileLoopJump(output, args, count, true);
}

int32_t CompileGoto(char **output, zrtoken *args, int32_t count) {
    if (count != 1)
        ReportFatal("only one parameter valid for goto", nullptr);
    // A label name, never a variable read.
    EmitArgsReverseWords(output, args, 1);
    EmitCommandIdx(output, CMD_GOTO);
    return 0;
}

// ---------------------------------------------------------------- blocks and file end

void CloseIfBlock(char **output, uint8_t elseFollows) {
    // An ELSE after the "}" continues the IF.
    if (!elseFollows)
        CompileEndIf(output);
}

void CloseElseBlock(char **output, uint8_t) {
    CompileEndIf(output);
}

void CloseWhileBlock(char **output, uint8_t) {
    CompileEndWhile(output);
}

void CheckFileEnd(void) {
    if (g_State.ifDepth > 0)
        ReportFatal("if without endif", nullptr);
    if (g_State.loopDepth > 0)
        ReportFatal(g_State.loopStack[g_State.loopDepth].isWhile ? "while without endwhile"
                                                                 : "beginloop without endloop",
                    nullptr);
    if (g_State.whenDepth > 0)
        ReportFatal("when without endwhen", nullptr);
}

void CheckRunEnd(void) {
    if (g_State.functionDepth > 0)
        ReportFatal("function without closing brace", nullptr);
    if (g_State.withDepth > 0)
        ReportFatal("with without endwith", nullptr);
}
