// The statement compiler. CompileStatement reads a statement's label, its
// leading braces, a raw listing line or the statement word and the function
// header, and compiles every argument as an expression; CompileStatementWords
// dispatches on the word's command number to the statement compilers below,
// the keyword compilers of KeywordCompilers, or the generic call form.
#include "compiler/statement.h"

#include <algorithm>
#include <cstring>

#include "compiler/commands.h"
#include "compiler/compilestate.h"
#include "compiler/control.h"
#include "compiler/diagnostics.h"
#include "compiler/events.h"
#include "compiler/expression.h"
#include "compiler/lexer.h"
#include "compiler/loops.h"
#include "compiler/modular.h"
#include "compiler/writer.h"
#include "platform/crt.h"
#include "runtime/zrascii.h"
#include "runtime/zrruntime.h"

#define STATEMENT_OUTPUT_SIZE 65533
// Arguments past this many stop the compile.
#define STATEMENT_MAX_ARGS 2046

char *ScriptOptionsTable[3] = {nullptr, (char *)"atvar", (char *)"noatvar"};

// One row a line.
const zrkeywordcompiler KeywordCompilers[ZR_LAST_KEYWORD - ZR_FIRST_KEYWORD + 1] = {
    {nullptr, CompileBeginLoop, LOOP_FORM_KEYWORDS, nullptr}, // 1494 beginloop
    {CompileBreak, nullptr, 0, nullptr},                      // 1495 break
    {CompileContinue, nullptr, 0, nullptr},                   // 1496 continue
    {CompileForever, nullptr, 0, nullptr},                    // 1497 delay
    {},                                                       // 1498 dllload32
    {},                                                       // 1499 dllsetup32
    {CompileElse, nullptr, 0, nullptr},                       // 1500 else
    {nullptr, nullptr, 0, CompileEndIf},                      // 1501 end
    {nullptr, nullptr, 0, CompileEndIf},                      // 1502 endif
    {nullptr, nullptr, 0, CompileEndLoop},                    // 1503 endloop
    {nullptr, nullptr, 0, CompileEndWhen},                    // 1504 endwhen
    {nullptr, nullptr, 0, CompileEndWhile},                   // 1505 endwhile
    {nullptr, nullptr, 0, CompileEndWith},                    // 1506 endwith
    {nullptr, CompileBeginLoop, LOOP_FORM_KEYWORDS, nullptr}, // 1507 for
    {CompileForever, nullptr, 0, nullptr},                    // 1508 forever
    {},                                                       // 1509 function
    {},                                                       // 1510 gosub
    {CompileGoto, nullptr, 0, nullptr},                       // 1511 goto
    {nullptr, CompileIf, 0, nullptr},                         // 1512 if
    {nullptr, CompileImageFade, 0, nullptr},                  // 1513 imagefade
    {nullptr, CompileImageFade, 0, nullptr},                  // 1514 imagefadeat
    {nullptr, CompileImageFade, 1, nullptr},                  // 1515 imagefadexy
    {nullptr, CompileInput, 0, nullptr},                      // 1516 input
    {nullptr, CompileInput, 1, nullptr},                      // 1517 inputline
    {CompileLayer, nullptr, 0, nullptr},                      // 1518 layer
    {},                                                       // 1519 layerwait
    {CompileMouseFlush, nullptr, 0, nullptr},                 // 1520 mouseflush
    {},                                                       // 1521 msgbox
    {nullptr, nullptr, 0, CompileEndLoop},                    // 1522 next
    {},                                                       // 1523 option
    {},                                                       // 1524 return
    {CompileSound, nullptr, 0, nullptr},                      // 1525 sound
    {},                                                       // 1526 soundwait
    {CompileUntil, nullptr, 0, nullptr},                      // 1527 until
    {CompileWait, nullptr, 0, nullptr},                       // 1528 wait
    {CompileWaitKey, nullptr, 0, nullptr},                    // 1529 waitkey
    {},                                                       // 1530 waitmessage
    {CompileWaitMouse, nullptr, 0, nullptr},                  // 1531 waitmouse
    {CompileWhen, nullptr, 0, nullptr},                       // 1532 when
    {CompileWhile, nullptr, 0, nullptr},                      // 1533 while
    {},                                                       // 1534 with
};

static void LowerAscii(char *p, char *end) {
    for (; p < end; p++)
        if (*p >= 'A' && *p <= 'Z')
            *p = (char)(*p - 'A' + 'a');
}

static void Skip(char **text) {
    SkipBlanksAndComments(text, true, false);
}

static const char *TextOf(const zrtoken &token) {
    return token.hasText ? token.text.c_str() : "";
}

// ---------------------------------------------------------------- ELSE test

bool IsElseWord(const char *text, bool anyCase) {
    if (!text)
        return false;
    size_t n = 0;
    if (anyCase ? _strnicmp(text, "elseif", 6) == 0 : strncmp(text, "elseif", 6) == 0)
        n = 6;
    else if (anyCase ? _strnicmp(text, "else", 4) == 0 : strncmp(text, "else", 4) == 0)
        n = 4;
    else
        return false;
    return !ZR_IsAsciiWordChar(text[n]);
}

bool ElseFollows(const char *text, bool anyCase) {
    if (!text)
        return false;
    // The skip rules of SkipBlanksAndComments, without blanking anything: the
    // text after the statement is still the splitter's to read.
    const char *p = text;
    for (;;) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            p++;
        } else if (*p == ';' || (p[0] == '/' && p[1] == '/')) {
            while (*p && *p != '\r' && *p != '\n')
                p++;
        } else {
            break;
        }
    }
    return IsElseWord(p, anyCase);
}

bool ElseFollowsBrace(const char *rest, const char *following) {
    if (rest && *rest)
        return IsElseWord(rest, true);
    return ElseFollows(following, true);
}

// ---------------------------------------------------------------- argument routines

// A lone brace read as a word would reach the listing as a block bracket
// (PutTokenText checks the tokens written as values). An assignment target
// has become compiled text by the time it is written, so any kind counts.
static void CheckNotBrace(const zrtoken &token) {
    if (token.hasText && (token.text == "{" || token.text == "}"))
        ReportFatal("Misplaced brace", token.text.c_str());
}

static void PutArgWord(char **output, zrtoken *token) {
    CheckNotBrace(*token);
    PutWord(output, token->Text());
}

void EmitArgsReverse(char **output, zrtoken *args, int32_t count) {
    for (int32_t i = count - 1; i >= 0; i--) {
        if (args[i].hasText)
            PutTokenWord(output, args[i]);
        FreeToken(&args[i]);
    }
}

void EmitArgsReverseWords(char **output, zrtoken *args, int32_t count) {
    for (int32_t i = count - 1; i >= 0; i--) {
        if (args[i].hasText)
            PutArgWord(output, &args[i]);
        FreeToken(&args[i]);
    }
}

// First to last: the calls of a chain run in the order they were written.
static void EmitArgsInOrder(char **output, zrtoken *args, int32_t count) {
    for (int32_t i = 0; i < count; i++) {
        if (args[i].hasText)
            PutTokenWord(output, args[i]);
        FreeToken(&args[i]);
    }
}

void EmitArgsAlternate(char **output, zrtoken *args, int32_t count) {
    for (int32_t i = count - 1; i >= 0; i--) {
        if (args[i].hasText) {
            if (i % 2)
                PutTokenWord(output, args[i]);
            else
                PutArgWord(output, &args[i]);
        }
        FreeToken(&args[i]);
    }
}

void RemoveFirstArg(zrtoken *args, int32_t *count) {
    if (*count <= 0)
        return;
    FreeToken(&args[0]);
    for (int32_t i = 1; i < *count; i++)
        args[i - 1] = std::move(args[i]);
    (*count)--;
    args[*count] = MakeEmptyToken();
}

void TakeTrailingBrace(zrtoken *args, int32_t *count, uint32_t blockKind) {
    g_State.pendingBlockKind = blockKind;
    if (*count > 0 && args[*count - 1].hasText && args[*count - 1].text == "{") {
        (*count)--;
        FreeToken(&args[*count]);
        args[*count] = MakeEmptyToken();
        OpenBlock();
    }
}

void ConvertOnOffWords(zrtoken *token) {
    if (!token || token->kind == TOKEN_FREED || !token->hasText)
        return;
    static const struct {
        const char *word;
        const char *number;
    } words[] = {{"true", "1"}, {"false", "0"}, {"on", "1"},
                 {"off", "0"},  {"step", "-1"}, {"both", "-1"}};
    for (const auto &w : words)
        if (ZR_StrICmp(token->text.c_str(), w.word) == 0) {
            *token = MakeNumberToken(w.number);
            return;
        }
}

void ElseIfToIf(std::string &word, std::vector<zrtoken> &args, int32_t *count) {
    if (ZR_StrICmp(word.c_str(), "elseif") == 0) {
        word = "else";
        if ((int32_t)args.size() < *count + 2)
            args.resize((size_t)*count + 2);
        for (int32_t i = *count; i > 0; i--)
            args[i] = std::move(args[i - 1]);
        args[0] = MakeCompiledToken("if");
        (*count)++;
        args[*count] = MakeEmptyToken();
    } else if (ZR_StrICmp(word.c_str(), "var") == 0) {
        word = "local";
    }
}

// The commands that leave no value on the stack, as ranges of numbers.
static const struct {
    int16_t first, last;
} s_NoResult[] = {
    {20, 20},     {80, 80},     {95, 95},     {101, 101},   {104, 104},   {117, 118},
    {138, 139},   {162, 162},   {174, 175},   {178, 178},   {187, 187},   {199, 199},
    {207, 207},   {210, 210},   {212, 212},   {314, 315},   {384, 384},   {393, 393},
    {396, 396},   {402, 402},   {406, 406},   {418, 419},   {423, 424},   {435, 435},
    {441, 442},   {444, 446},   {450, 451},   {457, 457},   {465, 468},   {474, 474},
    {476, 476},   {496, 496},   {500, 500},   {525, 525},   {535, 535},   {537, 537},
    {539, 540},   {546, 546},   {552, 552},   {558, 560},   {564, 564},   {569, 570},
    {580, 580},   {597, 597},   {607, 607},   {632, 633},   {635, 636},   {638, 640},
    {642, 642},   {670, 670},   {717, 717},   {719, 722},   {724, 724},   {733, 733},
    {742, 742},   {891, 891},   {903, 903},   {917, 919},   {1321, 1322}, {1338, 1338},
    {1356, 1358}, {1360, 1365}, {1368, 1369}, {1379, 1379}, {1382, 1382}, {1388, 1388},
    {1394, 1396}, {1398, 1399}, {1401, 1401}, {1403, 1407}, {1409, 1410}, {1415, 1416},
    {1420, 1427}, {1430, 1439}, {1441, 1449}, {1454, 1459}, {1461, 1484}, {1506, 1506},
    {1510, 1511}, {1513, 1513}, {1515, 1515}, {1518, 1518}, {1524, 1525}, {1534, 1534},
};

bool CommandHasResult(int32_t command) {
    // Ranges are sorted: binary search for the last range starting at or
    // before the number.
    int32_t lo = 0, hi = (int32_t)(sizeof s_NoResult / sizeof s_NoResult[0]) - 1, found = -1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        if (s_NoResult[mid].first <= command) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return !(found >= 0 && command <= s_NoResult[found].last);
}

// ---------------------------------------------------------------- assignments

// The assignments share their writing: "(", names and values, the command.
static void EmitAssignment(char **output, zrtoken *args, int32_t count, const char *command,
                           zrcommand number, const char *chainEnd) {
    bool chain = true;
    size_t endLength = strlen(chainEnd);
    for (int32_t i = 0; i < count && chain; i++) {
        const std::string &t = args[i].text;
        chain = args[i].hasText && t.size() > endLength && t[0] == '(' &&
                t.compare(t.size() - endLength, endLength, chainEnd) == 0;
    }
    // Each argument is a complete call already: written in source order, so
    // local a = 1, b = a gives b the new a.
    if (chain) {
        EmitArgsInOrder(output, args, count);
        return;
    }
    OpenTail(output);
    EmitArgsAlternate(output, args, count);
    EmitCommandClose(output, command, number);
}

// A target (<object> ele_<name>): the text between the outer brackets, when
// the word before the ")" is an element command.
static bool ElementTarget(const std::string &text, std::string *command) {
    size_t n = text.size();
    if (n < 2 || text[0] != '(' || text[n - 1] != ')')
        return false;
    size_t start = n - 1;
    while (start > 0 && ZR_IsAsciiWordChar(text[start - 1]))
        start--;
    if (text.compare(start, 4, "ele_") != 0)
        return false;
    *command = text.substr(1, n - 2);
    return true;
}

// Whether the name is a system variable's: var_<name> is a command, so
// "set <name> <value>" alone calls it. "loop" is one too (var_loop), and
// alone it names the innermost loop's index variable.
static bool IsSystemVariableTarget(const zrtoken &name) {
    if (!name.hasText)
        return false;
    std::string var = "var_" + name.text;
    if (ZR_StrICmp(var.c_str(), "var_windowupdate") == 0)
        var = "windowupdate";
    return LookupKeyword(var, 0) != 0;
}

// A longer SET chain holding system variables: each of those pairs is set
// by its own call, as alone; the plain pairs between them keep one SET call
// a run. The calls follow the pairs' order in the source.
static bool CompileSetPairs(char **output, zrtoken *args, int32_t count) {
    bool any = false;
    for (int32_t i = 0; i < count && !any; i += 2)
        any = IsSystemVariableTarget(args[i]);
    if (!any)
        return false;
    int32_t run = 0;
    for (int32_t i = 0; i < count; i += 2) {
        if (!IsSystemVariableTarget(args[i]))
            continue;
        if (i > run)
            EmitAssignment(output, args + run, i - run, "set", CMD_SET, " set)");
        CompileSet(output, args + i, count - i < 2 ? count - i : 2);
        run = i + 2;
    }
    if (run < count)
        EmitAssignment(output, args + run, count - run, "set", CMD_SET, " set)");
    return true;
}

int32_t CompileSet(char **output, zrtoken *args, int32_t count) {
    g_State.assignHandler = CompileSet;
    bool variables = count > 0 && ZR_StrICmp(TextOf(args[0]), "variables") == 0;
    if (count > 2 && !variables && CompileSetPairs(output, args, count))
        return 0;
    std::string command = "set";
    zrcommand number = CMD_SET;
    if (count == 1 || count == 2 || variables) {
        std::string name = ResolveLoopName(TextOf(args[0]));
        args[0] = MakeCompiledToken(name.c_str());
        std::string var = "var_" + name;
        if (ZR_StrICmp(var.c_str(), "var_windowupdate") == 0)
            var = "windowupdate";
        std::string element;
        zrcommand found = LookupKeyword(var, 0);
        if (found) {
            command = var;
            number = found;
            RemoveFirstArg(args, &count);
            if (count == 0)
                args[count++] = MakeNumberToken("1");
            if (count == 1)
                ConvertOnOffWords(&args[0]);
        } else if (ElementTarget(name, &element)) {
            command = element;
            number = 0;
            RemoveFirstArg(args, &count);
            if (count == 0)
                args[count++] = MakeCompiledToken("(nulltoken at)");
        }
    }
    if (command == "set") {
        EmitAssignment(output, args, count, command.c_str(), number, " set)");
        return 0;
    }
    // A system variable or element command takes only values, read like
    // any other value; its value is never a chain of its own (a nested
    // assignment is the value it sets).
    OpenTail(output);
    EmitArgsReverse(output, args, count);
    EmitCommandClose(output, command.c_str(), number);
    return 0;
}

int32_t CompileLocal(char **output, zrtoken *args, int32_t count) {
    g_State.assignHandler = CompileLocal;
    EmitAssignment(output, args, count, "local", CMD_LOCAL, " local)");
    return 0;
}

int32_t CompileGlobal(char **output, zrtoken *args, int32_t count) {
    g_State.assignHandler = CompileGlobal;
    EmitAssignment(output, args, count, "global", CMD_GLOBAL, " global)");
    return 0;
}

static void SelectAssignHandler(zrcommand number) {
    g_State.assignHandler = number == CMD_GLOBAL  ? CompileGlobal
                            : number == CMD_LOCAL ? CompileLocal
                                                  : CompileSet;
}

// ---------------------------------------------------------------- other statements

int32_t CompileDeclare(char **output, zrtoken *args, int32_t count) {
    TakeTrailingBrace(args, &count, 3);
    OpenTail(output);
    EmitArgsReverseWords(output, args, count);
    PutIntWord(output, (int32_t)g_State.declareSlot);
    EmitCommandClose(output, nullptr, CMD_DECLARE);
    g_State.declareSlot += (uint32_t)count;
    return 0;
}

int32_t CompileScriptOptions(char **output, zrtoken *args, int32_t count) {
    (void)output;
    RegisterPerFileNameTable(ScriptOptionsTable);
    for (int32_t i = 0; i < count; i++) {
        int64_t slot = ZR_NameTableLookup(ScriptOptionsTable, 3, TextOf(args[i]));
        if (slot == 1)
            g_State.atVarFlag = 1;
        else if (slot == 2)
            g_State.atVarFlag = 0;
        else
            ReportFatal("Unknown SCRIPTOPTION", TextOf(args[i]));
        FreeToken(&args[i]);
    }
    return 0;
}

int32_t CompileReturn(char **output, zrtoken *args, int32_t count) {
    if (g_State.withDepth != 0)
        ReportFatal("with statement crosses a return", nullptr);
    EmitArgsReverse(output, args, count);
    EmitCommandIdx(output, CMD_RETURN);
    return 0;
}

int32_t CompileDelete(char **output, zrtoken *args, int32_t count) {
    OpenTail(output);
    EmitArgsReverseWords(output, args, count);
    EmitCommandClose(output, nullptr, CMD_FREE);
    return 0;
}

int32_t CompileWindowUpdate(char **output, zrtoken *args, int32_t count) {
    if (count > 0)
        ConvertOnOffWords(&args[0]);
    OpenTail(output);
    EmitArgsReverse(output, args, count);
    EmitCommandClose(output, nullptr, CMD_WINDOWUPDATE);
    return 0;
}

int32_t CompileInc(char **output, zrtoken *args, int32_t count) {
    OpenTail(output);
    EmitArgsAlternate(output, args, count);
    EmitCommandClose(output, nullptr, CMD_INC);
    return 0;
}

int32_t CompileDec(char **output, zrtoken *args, int32_t count) {
    OpenTail(output);
    EmitArgsAlternate(output, args, count);
    EmitCommandClose(output, nullptr, CMD_DEC);
    return 0;
}

// ---------------------------------------------------------------- dispatch

// A call of the command or label the word names; the value a command leaves
// is dropped by a block around the call.
static void CompileGenericForm(const std::string &word, zrcommand number, char **output,
                               zrtoken *args, int32_t count) {
    if (!word.empty() && word[0] == '_') {
        // A pseudo-command takes its arguments without a call around it; the
        // "(" left open ends the compile as a tail without command.
        OpenTail(output);
        EmitArgsReverse(output, args, count);
        EmitCommandWord(output, word.c_str(), number);
        return;
    }
    bool result = CommandHasResult(number);
    if (result)
        OpenBlockTail(output);
    OpenTail(output);
    EmitArgsReverse(output, args, count);
    EmitCommandClose(output, word.c_str(), number);
    if (result)
        CloseBlockTail(output);
}

// The END words take no arguments (END only "if"); the message for each.
static const char *EndCheckMessage(zrcommand number, zrtoken *args, int32_t count) {
    switch (number) {
    case KW_END:
        if (count == 1 && ZR_StrICmp(TextOf(args[0]), "if") == 0)
            return nullptr;
        return "end only valid with end if";
    case KW_ENDIF:
        return count ? "endif supports no parameters" : nullptr;
    case KW_ENDLOOP:
    case KW_NEXT:
        return count ? "endloop supports no parameters" : nullptr;
    case KW_ENDWHEN:
        return count ? "No parameters valid for ENDWHEN" : nullptr;
    case KW_ENDWHILE:
        return count ? "endwhile supports no parameters" : nullptr;
    case KW_ENDWITH:
        return count ? "No parameters valid for ENDWITH" : nullptr;
    default:
        return nullptr;
    }
}

// Keywords that are calls like any other word when they reach the
// dispatcher ("function" and "gosub" only through a rewritten word).
static bool IsGenericKeyword(zrcommand number) {
    switch (number) {
    case KW_DLLLOAD32:
    case KW_DLLSETUP32:
    case KW_FUNCTION:
    case KW_GOSUB:
    case KW_LAYERWAIT:
    case KW_MSGBOX:
    case KW_SOUNDWAIT:
        return true;
    default:
        return false;
    }
}

// The keyword statements (the braces and assignments aside).
static void DispatchKeyword(const std::string &word, zrcommand number, char **output, zrtoken *a,
                            int32_t count, uint8_t *flags) {
    switch (number) {
    case KW_OPTION:
        CompileOptionStatement(output, a, count);
        return;
    case KW_WAITMESSAGE:
        FreeArgs(a, count);
        return;
    case KW_RETURN:
        CompileReturn(output, a, count);
        return;
    case KW_WITH:
        // The only keyword that reads the assignment flags.
        CompileWith(output, a, count, flags);
        return;
    default:
        break;
    }
    if (IsGenericKeyword(number)) {
        CompileGenericForm(word, number, output, a, count);
        return;
    }
    if (const char *message = EndCheckMessage(number, a, count))
        ReportFatal(message, nullptr);
    const zrkeywordcompiler &compiler = KeywordCompilers[number - ZR_FIRST_KEYWORD];
    if (compiler.compile) {
        compiler.compile(output, a, count);
    } else if (compiler.compileForm) {
        compiler.compileForm(output, a, count, compiler.form);
    } else if (compiler.close) {
        FreeArgs(a, count);
        compiler.close(output);
    } else {
        ZR_RuntimeInternalError("statement keyword without a compiler");
    }
}

void CompileStatementWords(std::string &word, char **output, std::vector<zrtoken> &args,
                           int32_t count, std::vector<uint8_t> &flags, const char *following) {
    if ((int32_t)args.size() < count + 1)
        args.resize((size_t)count + 1);
    if ((int32_t)flags.size() < count + 1)
        flags.resize((size_t)count + 1, 0);
    args[count] = MakeEmptyToken();
    if (ZR_StrICmp(word.c_str(), "gosub") == 0) {
        if (count == 0)
            ReportFatal("gosub without label", nullptr);
        word = TextOf(args[0]);
        RemoveFirstArg(args.data(), &count);
    }
    for (;;) {
        ElseIfToIf(word, args, &count);
        zrcommand number = LookupKeyword(word, 1);
        SelectAssignHandler(number);
        zrtoken *a = args.data();
        switch (number) {
        case CMD_DOT:
            if (count > 0) {
                bool block = !flags[0];
                if (block)
                    OpenBlockTail(output);
                // Assignments only (a = 1, b = a) are a chain of complete
                // calls: they run in source order, as a SET chain's do.
                if (std::all_of(flags.begin(), flags.begin() + count, [](uint8_t f) { return f; }))
                    EmitArgsInOrder(output, a, count);
                else
                    EmitArgsReverse(output, a, count);
                if (block)
                    CloseBlockTail(output);
            }
            return;
        case CMD_OPENBRACE:
        case CMD_CLOSEBRACE:
            if (number == CMD_OPENBRACE) {
                OpenBlock();
            } else {
                // Only a statement with nothing left after the "}" looks at
                // the source that follows.
                bool elseFollows =
                    count > 0 ? IsElseWord(TextOf(a[0]), true) : ElseFollows(following, false);
                CloseBlock(output, elseFollows ? 1 : 0);
            }
            if (count == 0)
                return;
            word = TextOf(a[0]);
            RemoveFirstArg(a, &count);
            continue;
        case CMD_DEC:
            CompileDec(output, a, count);
            return;
        case CMD_DECLARE:
            CompileDeclare(output, a, count);
            return;
        case CMD_DELETE:
            CompileDelete(output, a, count);
            return;
        case CMD_GLOBAL:
        case CMD_LOCAL:
        case CMD_SET:
            g_State.assignHandler(output, a, count);
            return;
        case CMD_INC:
            CompileInc(output, a, count);
            return;
        case CMD_SCRIPTMERGE:
        case CMD_SCRIPTREPLACE:
            // The source reader applied them.
            FreeArgs(a, count);
            return;
        case CMD_SCRIPTOPTIONS:
            CompileScriptOptions(output, a, count);
            return;
        case CMD_WHENRETURN:
            if (g_State.withDepth != 0)
                ReportFatal("with statement crosses a return", nullptr);
            CompileGenericForm(word, number, output, a, count);
            return;
        case CMD_WINDOWUPDATE:
            CompileWindowUpdate(output, a, count);
            return;
        default:
            if (number >= ZR_FIRST_KEYWORD && number <= ZR_LAST_KEYWORD)
                DispatchKeyword(word, number, output, a, count, flags.data());
            else
                CompileGenericForm(word, number, output, a, count);
            return;
        }
    }
}

// ---------------------------------------------------------------- one statement

// One output buffer for the whole run, with a zero byte before it: scratch
// space only, nothing in it outlives a statement.
static char *s_Buffer;

static char *StatementOutput(void) {
    if (!s_Buffer) {
        s_Buffer = (char *)ZR_MemAlloc(STATEMENT_OUTPUT_SIZE + 2);
        if (!s_Buffer)
            FatalOutOfMemory();
        s_Buffer[0] = 0;
    }
    return s_Buffer + 1;
}

// The words a statement compiler of their own reads (the dispatcher's
// keywords, the declarations and assignments, and "elseif" and "var",
// which it rewrites). Before "(" or "{" such a word is still the statement
// word: return(a) is RETURN with (a), never a call of a command "return".
// Any other word there starts an expression statement, f(1) or x{k} = 1.
static bool IsStatementKeyword(const char *start, size_t length) {
    if (length > 32)
        return false;
    std::string word(start, length);
    LowerAscii(&word[0], &word[0] + length);
    if (word == "elseif" || word == "var")
        return true;
    zrcommand number = LookupCommand(word.c_str());
    switch (number) {
    case CMD_DEC:
    case CMD_DECLARE:
    case CMD_DELETE:
    case CMD_GLOBAL:
    case CMD_INC:
    case CMD_LOCAL:
    case CMD_SCRIPTMERGE:
    case CMD_SCRIPTOPTIONS:
    case CMD_SCRIPTREPLACE:
    case CMD_SET:
    case CMD_WINDOWUPDATE:
    case KW_FUNCTION:
    case KW_GOSUB:
        return true;
    default:
        return number >= ZR_FIRST_KEYWORD && number <= ZR_LAST_KEYWORD && !IsGenericKeyword(number);
    }
}

// The statement word: a run of letters, digits and "_" from the first
// character, followed by a blank or the end (a statement keyword also by
// "(" or "{"), and not by an assignment operator.
static bool TakeStatementWord(char **text, std::string *word) {
    char *start = *text;
    if (!ZR_IsAsciiLetter(*start) && *start != '_' && *start != '.')
        return false;
    char *end = start + 1;
    while (ZR_IsAsciiWordChar(*end))
        end++;
    if (!ZR_IsBlankChar((unsigned char)*end) &&
        !((*end == '(' || *end == '{') && IsStatementKeyword(start, (size_t)(end - start))))
        return false;
    char *after = end;
    Skip(&after);
    if (IsAssignOperator(after))
        return false;
    word->assign(start, (size_t)(end - start));
    *text = end;
    return true;
}

// The function header: the jump over the body, the name's label, and the
// parameter list left as DECLARE's arguments.
static void CompileFunctionHeader(char **text, std::string *word, char **output) {
    int32_t depth = PushStackDepth(&g_State.functionDepth, "functions nested too deep");
    g_State.functionId++;
    g_State.functionStack[depth].id = g_State.functionId;
    g_State.functionStack[depth].withDepth = (uint32_t)g_State.withDepth;
    PutNumberedWord(output, "_endfunction", (int32_t)g_State.functionId);
    EmitCommandIdx(output, CMD_GOTO);
    g_State.pendingBlockKind = 3;
    *word = "declare";
    Skip(text);
    char *start = *text;
    if (!ZR_IsAsciiLetter(*start) && *start != '_')
        ReportFatal("function without function name", nullptr);
    char *end = start;
    while (ZR_IsAsciiWordChar(*end))
        end++;
    LowerAscii(start, end);
    PutWord(output, std::string(start, (size_t)(end - start)).c_str());
    EmitCommandIdx(output, CMD_LABEL);
    g_State.declareSlot = 1;
    *text = end;
    // An empty parameter list declares nothing. As an argument it would be
    // an empty expression and end the arguments before a "{" after it.
    char *after = end;
    Skip(&after);
    if (*after == '(') {
        after++;
        Skip(&after);
        if (*after == ')')
            *text = after + 1;
    }
}

// The statements whose trailing "{" opens their block.
static bool OpensBlock(const std::string &word, zrcommand number) {
    switch (number) {
    case KW_BEGINLOOP:
    case KW_ELSE:
    case KW_FOR:
    case KW_FUNCTION:
    case KW_IF:
    case KW_WHEN:
    case KW_WHILE:
    case KW_WITH:
    case CMD_DECLARE:
        return true;
    default:
        return word == "elseif";
    }
}

static bool IsBlankOrLineEnd(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The "{" that ends a block-opening statement, with only blanks or a
// comment after it; null when the statement ends otherwise. Quoted texts
// are stepped over as the lexer reads them.
static char *TrailingBrace(char *text) {
    char *brace = nullptr;
    for (char *p = text; *p; p++) {
        if (*p == '"' || *p == '\'') {
            char quote = *p++;
            while (*p && *p != quote)
                p += *p == '\\' && (p[1] == quote || p[1] == '\\') ? 2 : 1;
            if (!*p)
                return nullptr;
            brace = nullptr;
        } else if (*p == ';' || (p[0] == '/' && p[1] == '/')) {
            break;
        } else if (*p == '{') {
            brace = p;
        } else if (!IsBlankOrLineEnd(*p)) {
            brace = nullptr;
        }
    }
    return brace;
}

// A block's "{" glued to the token before it (if(a){, while x{) is read as
// after a blank: on its own, never as an attribute of that token. The
// statement text is left as written, for the listing; the arguments are
// read from a copy that holds the blank.
static char *SeparateTrailingBrace(char *text, std::string *copy) {
    char *brace = TrailingBrace(text);
    if (!brace || brace == text || IsBlankOrLineEnd(brace[-1]))
        return text;
    char *after = brace + 1;
    Skip(&after); // blanks the comment, as reading the brace would
    copy->assign(text, (size_t)(brace - text));
    copy->append(" {");
    return &(*copy)[0];
}

// The statement word written straight before "(" at the argument where a
// one-line IF takes its action (if c return(5), else if c break()): the
// word alone, read as it is read with a blank before the "(". Null when
// the text starts otherwise.
static char *ActionWordEnd(char *text) {
    char *end = text;
    while (ZR_IsAsciiWordChar(*end))
        end++;
    if (end == text || *end != '(' || !IsStatementKeyword(text, (size_t)(end - text)))
        return nullptr;
    return end;
}

// IF and ELSE IF take an action after their condition: IF c, ELSEIF c,
// ELSE IF c.
static int32_t OneLineIfActionIndex(const std::string &word, zrcommand number, const char *text) {
    if (number == KW_IF || word == "elseif")
        return 1;
    if (number == KW_ELSE && _strnicmp(text, "if", 2) == 0 && !ZR_IsAsciiWordChar(text[2]))
        return 2;
    return -1;
}

// Where each argument begins in the statement text, and the operator whose
// reduction made it (0 for an operand as read).
struct zrargsource {
    char *start;
    int32_t lastOperator;
};

// actionIndex: the argument where a one-line IF's action stands, or -1.
static int32_t CompileArguments(char *text, std::vector<zrtoken> &args, std::vector<uint8_t> &flags,
                                std::vector<zrargsource> &sources, int32_t actionIndex) {
    char *argumentText = text;
    int32_t count = 0;
    for (;;) {
        if (!*text)
            break;
        Skip(&text);
        if (!*text)
            break;
        if (*text == ',') {
            text++;
            Skip(&text);
            if (!*text)
                break;
        }
        uint8_t flag = 0;
        sources.push_back({text, 0});
        if (count == actionIndex) {
            if (char *end = ActionWordEnd(text)) {
                std::string word(text, (size_t)(end - text));
                char *cursor = &word[0];
                args.push_back(CompileExpression(&cursor, 0, &flag));
                flags.push_back(flag);
                count++;
                text = end;
                continue;
            }
        }
        zrtoken token = CompileExpression(&text, 0, &flag, &sources.back().lastOperator);
        if (*text == ')')
            text++;
        Skip(&text);
        if (!token.hasText || token.text.empty()) {
            if (*text != ',') {
                if (*text)
                    RefuseLeftOverText(text);
                sources.pop_back();
                break;
            }
            token = MakeCompiledToken("_null");
        }
        args.push_back(std::move(token));
        flags.push_back(flag);
        count++;
        if (count > STATEMENT_MAX_ARGS)
            ReportFatal("Command Items Overflow", argumentText);
    }
    return count;
}

// A sign or "*" or "/" standing alone between blanks, which the lexer reads
// as a word of its own.
static bool IsOperatorWord(const zrtoken &token) {
    return token.kind == TOKEN_WORD && token.hasText && token.text.size() == 1 &&
           (token.text[0] == '+' || token.text[0] == '-' || token.text[0] == '*' ||
            token.text[0] == '/');
}

// A blank ends an expression at the top level of a statement, so in
// a + b the operator stands alone. The statements that take values and
// names, where it is none of them, refuse it from there on (return a + b
// would return three values, local y = a + b declare "+" and "b"); the
// commands and user functions called as statements take it as a word.
static void RefuseOperatorWords(const std::vector<zrtoken> &args,
                                const std::vector<zrargsource> &sources, int32_t from,
                                int32_t count) {
    for (int32_t i = from; i < count; i++)
        if (IsOperatorWord(args[i]))
            RefuseLeftOverText(sources[i].start);
}

// An expression statement that begins with an assignment (written without
// a block to drop values, or x += 1 with one) goes on with statements of
// the same kind only: each further argument is an assignment, a "++" or
// "--" or a call (a = 1 b = 2, x = 1 f(x)). Anything else is the rest of an
// expression that a blank cut (x = a + b would set x to a), refused from
// there on.
static void RefuseValuesAfterAssignment(const std::vector<uint8_t> &flags,
                                        const std::vector<zrargsource> &sources, int32_t count) {
    if (count < 2 || !(flags[0] || IsAssignmentOperator(sources[0].lastOperator)))
        return;
    for (int32_t i = 1; i < count; i++)
        if (!flags[i] && !IsActionOperator(sources[i].lastOperator))
            RefuseLeftOverText(sources[i].start);
}

static bool IsEmptyArrayCall(const zrtoken &token) {
    return token.kind == TOKEN_COMPILED && token.hasText && token.text == "(array)";
}

// What the statement's arguments may hold, checked once all are read.
// actionIndex: where a one-line IF's action stands, or -1.
static void CheckArguments(zrcommand number, const std::vector<zrtoken> &args,
                           const std::vector<uint8_t> &flags,
                           const std::vector<zrargsource> &sources, int32_t count,
                           int32_t actionIndex) {
    // The splitter turns "{}" into array(): after IF or a function header
    // that is a body written on the header's line, which is refused as
    // "{ }" is.
    if (count > 0 && IsEmptyArrayCall(args[count - 1]) &&
        (number == KW_FUNCTION || count - 1 == actionIndex))
        ReportFatal("Misplaced brace", "{}");
    switch (number) {
    case CMD_DOT:
        RefuseValuesAfterAssignment(flags, sources, count);
        return;
    case KW_RETURN:
    case KW_GOSUB:
    case KW_FUNCTION:
    case CMD_SET:
    case CMD_LOCAL:
    case CMD_GLOBAL:
    case CMD_INC:
    case CMD_DEC:
    case CMD_DECLARE:
        RefuseOperatorWords(args, sources, 0, count);
        return;
    default:
        // IF c GOSUB label arg...: the arguments of the call.
        if (actionIndex >= 0 && actionIndex < count &&
            ZR_StrICmp(TextOf(args[actionIndex]), "gosub") == 0)
            RefuseOperatorWords(args, sources, actionIndex + 1, count);
        return;
    }
}

// Compiles one statement into the output buffer; returns the code's length
// there, trailing blanks cut. *code points at its start.
static size_t CompileStatementText(char *statement, const char *following, const char **code) {
    char *start = StatementOutput();
    zroutput previous = SetOutputTarget({start, start + STATEMENT_OUTPUT_SIZE, "statement"});
    char *cursor = start;
    *cursor = 0;

    char *text = statement;
    Skip(&text);
    bool compile = true;

    // A label: name ":" not followed by "(" (which makes a labelled array).
    if (ZR_IsAsciiLetter(*text) || *text == '_') {
        char *end = text;
        while (ZR_IsAsciiWordChar(*end))
            end++;
        if (end[0] == ':' && end[1] != '(') {
            LowerAscii(text, end);
            PutWord(&cursor, std::string(text, (size_t)(end - text)).c_str());
            EmitCommandIdx(&cursor, CMD_LABEL);
            g_State.declareSlot = 1;
            text = end + 1;
            Skip(&text);
        }
    }
    while (*text == '{') {
        text++;
        Skip(&text);
        OpenBlock();
    }
    while (*text == '}') {
        text++;
        Skip(&text);
        CloseBlock(&cursor, ElseFollowsBrace(text, following) ? 1 : 0);
    }

    std::string word = ".";
    std::vector<zrtoken> args;
    std::vector<uint8_t> flags;
    int32_t count = 0;
    if (!*text) {
        compile = false;
    } else if ((unsigned char)*text >= 0x80) {
        // A letter outside ASCII (Latin-1, or the lead byte of a UTF-8
        // one) starts no listing line and no statement word, as it ends
        // a word where it stands after one.
        RefuseLeftOverText(text);
    } else if (!ZR_IsAsciiLetter(*text) && *text != '_' && *text != '.' && *text != '+' &&
               *text != '-') {
        PutStr(&cursor, text); // a raw listing line
        compile = false;
    } else {
        if (TakeStatementWord(&text, &word))
            Skip(&text);
        zrcommand number = LookupKeyword(word, 1);
        SelectAssignHandler(number);
        if (number == KW_FOR && CompileForHeader(text, &cursor)) {
            compile = false;
        } else {
            bool opensBlock = OpensBlock(word, number);
            if (number == KW_FUNCTION)
                CompileFunctionHeader(&text, &word, &cursor);
            std::string unglued;
            if (opensBlock)
                text = SeparateTrailingBrace(text, &unglued);
            args.reserve(8);
            std::vector<zrargsource> sources;
            int32_t actionIndex = OneLineIfActionIndex(word, number, text);
            count = CompileArguments(text, args, flags, sources, actionIndex);
            CheckArguments(number, args, flags, sources, count, actionIndex);
        }
    }
    if (compile)
        CompileStatementWords(word, &cursor, args, count, flags, following);

    while (cursor > start && (cursor[-1] == ' ' || cursor[-1] == '\t'))
        cursor--;
    SetOutputTarget(previous);
    *code = start;
    return (size_t)(cursor - start);
}

char *CompileStatement(char *statement, const char *following) {
    const char *start = nullptr;
    size_t length = CompileStatementText(statement, following, &start);
    char *code = ZR_MemStrNDup(start, (uint64_t)length);
    if (!code)
        FatalOutOfMemory();
    return code;
}

const char *CompileStatementShared(char *statement, const char *following) {
    // Copied out of the output buffer, which the next statement's work
    // overwrites; the room is kept from one statement to the next.
    static std::string s_Code;
    const char *start = nullptr;
    size_t length = CompileStatementText(statement, following, &start);
    s_Code.assign(start, length);
    return s_Code.c_str();
}
