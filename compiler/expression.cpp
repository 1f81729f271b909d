// The expression compiler. Each level (a statement argument, a bracket, an
// index or a call argument) owns an operator stack, an item stack and a text
// buffer that is the writer's output while the level runs. A reduction writes
// one bracketed call at the start of the empty buffer, turns the text into a
// new item and rewinds, so the buffer only ever holds one reduction.
#include "compiler/expression.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "compiler/commands.h"
#include "compiler/compilestate.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "compiler/writer.h"
#include "platform/crt.h"
#include "runtime/zrascii.h"
#include "runtime/zrhooks.h"
#include "runtime/zrruntime.h"

// Operator codes beyond the lexer's named ones.
enum {
    OP_FIRST_UNIT = 36,
    OP_REFERENCE = 43, // prefix '&'
    OP_LAST_UNIT = 49, // 36..49 but 43: the unit words
    OP_PRE_INCREMENT = 53,
    OP_POST_INCREMENT = 55,
    OP_POST_DECREMENT = 56, // 53..56: the "++"/"--" forms
    OP_INC = 58,
    OP_DEC = 59,
};

// The nesting of the CompileExpression calls under way. Each call restores
// it on every way out, a fatal error included, so it is 0 between
// statements and no reset touches it.
static int32_t s_Depth = 0;

int32_t ExpressionDepth(void) {
    return s_Depth;
}

int32_t OperatorOperandMode(int32_t code) {
    if (code == OP_MEMBER_ELE || code == OP_REFERENCE || code == OP_MEMBER_READ ||
        (code >= OP_PRE_INCREMENT && code <= OP_POST_DECREMENT))
        return 1;
    if (code == OP_INC || code == OP_DEC)
        return -1;
    return 0;
}

void TrimRight(char *text) {
    if (!text)
        return;
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
        n--;
    text[n] = 0;
}

namespace {

// What a finished CompileExpression call of one nesting depth leaves for
// the next call at that depth: its text buffer and its stacks, emptied, so
// that each expression does not allocate them anew. Only small ones are
// kept; an unusually large one goes. Buffers only: nothing in them is
// state a reset would clear.
struct zrexprspare {
    char *buffer = nullptr;
    size_t capacity = 0;
    std::vector<int32_t> ops;
    std::vector<int32_t> counts;
    std::vector<zrtoken> items;
};
const size_t kSpareTextMax = 4096;
const size_t kSpareStackMax = 64;
zrexprspare s_Spares[ZR_EXPRESSION_NESTING + 1];

// The working state of one CompileExpression call. Its destructor gives the
// buffer back and restores the caller's output on every way out, a fatal
// error included.
struct zrexprlevel {
    std::vector<int32_t> ops;
    std::vector<int32_t> counts;
    std::vector<zrtoken> items;
    char *buffer = nullptr;
    size_t capacity = 0;
    char *out = nullptr;
    zroutput saved;
    uint8_t *assignFlag = nullptr;
    // The operator whose reduction made the newest item, 0 for an operand
    // read as it stands.
    int32_t lastCode = 0;
    int32_t depth;

    zrexprlevel() : depth(s_Depth) {
        saved = CurrentOutputTarget();
        s_Depth++;
        SetOutputTarget({nullptr, nullptr, "expression"});
        zrexprspare &spare = s_Spares[depth];
        std::swap(buffer, spare.buffer);
        std::swap(capacity, spare.capacity);
        ops.swap(spare.ops);
        counts.swap(spare.counts);
        items.swap(spare.items);
    }
    ~zrexprlevel() {
        zrexprspare &spare = s_Spares[depth];
        if (capacity <= kSpareTextMax && !spare.buffer) {
            spare.buffer = buffer;
            spare.capacity = capacity;
        } else {
            ZR_MemFree(buffer);
        }
        ops.clear();
        counts.clear();
        items.clear();
        if (ops.capacity() <= kSpareStackMax && items.capacity() <= kSpareStackMax) {
            spare.ops.swap(ops);
            spare.counts.swap(counts);
            spare.items.swap(items);
        }
        SetOutputTarget(saved);
        s_Depth--;
    }
    zrexprlevel(const zrexprlevel &) = delete;
    zrexprlevel &operator=(const zrexprlevel &) = delete;
};

} // namespace

// Makes sure the empty buffer holds what writing the top n items can take:
// each item's text plus its brackets, a variable read's words or a command
// name that replaces it, and a closing command. Past the text limit the
// writer's own fit test stops the compile.
static void ReserveText(zrexprlevel &level, size_t n) {
    size_t needed = 256;
    for (size_t i = level.items.size() - n; i < level.items.size(); i++)
        needed += level.items[i].text.size() + 48;
    if (needed > ZR_EXPRESSION_TEXT)
        needed = ZR_EXPRESSION_TEXT;
    if (level.capacity < needed) {
        size_t grown = level.capacity * 2;
        if (grown < needed)
            grown = needed;
        if (grown > ZR_EXPRESSION_TEXT)
            grown = ZR_EXPRESSION_TEXT;
        ZR_MemFree(level.buffer);
        level.buffer = nullptr;
        level.capacity = 0;
        level.buffer = (char *)ZR_MemAlloc(grown);
        if (!level.buffer)
            FatalOutOfMemory();
        level.capacity = grown;
    }
    // A buffer kept from an earlier expression becomes the output here too.
    SetOutputTarget({level.buffer, level.buffer + level.capacity, "expression"});
    level.out = level.buffer;
    level.buffer[0] = 0;
}

static void PushOperator(zrexprlevel &level, int32_t code, int32_t count) {
    if (level.ops.size() + 1 >= ZR_EXPRESSION_STACK)
        ReportFatal("Operator Overflow", nullptr);
    level.ops.push_back(code);
    level.counts.push_back(count);
}

static void PushItem(zrexprlevel &level, zrtoken &&item, const char *overflowMessage) {
    if (level.items.size() + 1 >= ZR_EXPRESSION_STACK)
        ReportFatal(overflowMessage, nullptr);
    level.items.push_back(std::move(item));
}

// A kind-1 brace is what the lexer makes of a lone "{" or "}"; written as a
// word it would read as a block marker.
static void CheckNoBrace(const zrtoken &item) {
    if (item.kind == TOKEN_WORD && item.hasText && (item.text == "{" || item.text == "}"))
        ReportFatal("Misplaced brace", item.text.c_str());
}

static void PutPlainWord(char **output, zrtoken &item) {
    CheckNoBrace(item);
    PutWord(output, item.text.c_str());
}

// Writes one operand, plain or as a token; items without text (empty
// arguments) write nothing.
static void PutOperand(char **output, zrtoken &item, bool plain) {
    if (item.hasText) {
        if (plain)
            PutPlainWord(output, item);
        else
            PutTokenWord(output, item);
    }
    FreeToken(&item);
}

// Writes the kept operand and the command that closes the call; gives the
// kind of the result.
static uint32_t EmitOperatorCommand(char **output, int32_t code, int32_t count, zrtoken *kept) {
    const char *command = nullptr;
    zrcommand number = 0;
    uint32_t kind = TOKEN_COMPILED;
    int32_t mode = OperatorOperandMode(code);

    if (code == OP_MEMBER_ELE) {
        std::string member = kept && kept->hasText ? kept->text : std::string();
        number = LookupEleCommand(member);
        if (!number)
            ReportFatal("invalid -> operator", nullptr);
        FreeToken(kept);
    } else if (code == OP_AT && (count == 1 || count == -1)) {
        std::string name = kept && kept->hasText ? kept->text : std::string();
        number = LookupVarCommand(name);
        if (number) {
            FreeToken(kept);
        } else {
            command = "at";
            if (kept && kept->hasText)
                kept->text = name; // "loop" read as the loop's index variable
        }
    } else {
        command = OperatorCommandName(code);
        if (command && ZR_StrICmp(command, "arrayref") == 0)
            kind = TOKEN_WORD;
    }

    if (kept && kept->hasText) {
        if (command && !*command) {
            // A call: the name closes it, as a command (spelt as the
            // statement word would be) or as written. A lone brace would
            // close a block the code never opened.
            if (kept->text == "{" || kept->text == "}")
                ReportFatal("Misplaced brace", kept->text.c_str());
            std::string name = kept->text;
            if (zrcommand called = LookupCommandSpelling(name))
                EmitCommandClose(output, nullptr, called);
            else
                EmitCommandClose(output, kept->text.c_str(), 0);
            FreeToken(kept);
            return kind;
        }
        PutOperand(output, *kept, kind == TOKEN_WORD || mode != 0);
    }
    if (number)
        EmitCommandClose(output, nullptr, number);
    else if (command && *command)
        EmitCommandClose(output, command, 0);
    return kind;
}

// Reduces one operator with its count: its operands are the top |count|
// items, replaced by one item holding the call's text.
static void ReduceOne(zrexprlevel &level, int32_t code, int32_t count, bool atEnd) {
    size_t n = (size_t)(count < 0 ? -(int64_t)count : count);
    if (level.items.size() < n) {
        const char *name = atEnd ? OperatorCommandName(code) : nullptr;
        ReportFatal("Underflow of items", name && *name ? name : nullptr);
    }
    ReserveText(level, n);
    char *begin = level.out;
    zrtoken *args = level.items.data() + (level.items.size() - n);
    uint32_t kind;

    if (code == OP_ASSIGN) {
        if (!g_State.assignHandler)
            ZR_RuntimeInternalError("no assignment handler");
        g_State.assignHandler(&level.out, args, (int32_t)n);
        *level.assignFlag = 1;
        kind = TOKEN_COMPILED;
    } else {
        *level.assignFlag = 0;
        OpenTail(&level.out);
        bool plain = OperatorOperandMode(code) == 1;
        zrtoken *kept = nullptr;
        if (n > 0) {
            if (count >= 0) {
                for (size_t i = 0; i + 1 < n; i++)
                    PutOperand(&level.out, args[i], plain);
                kept = &args[n - 1];
            } else if (code == OP_CALL || code == OP_LABEL_INDEX) {
                for (size_t i = n - 1; i-- > 0;)
                    PutOperand(&level.out, args[i], plain);
                kept = &args[n - 1];
            } else {
                for (size_t i = n - 1; i > 0; i--)
                    PutOperand(&level.out, args[i], plain);
                kept = &args[0];
            }
        }
        kind = EmitOperatorCommand(&level.out, code, count, kept);
    }

    *level.out = 0;
    TrimRight(begin);
    zrtoken result = MakeToken(begin, kind);
    level.items.resize(level.items.size() - n);
    level.items.push_back(std::move(result));
    level.lastCode = code;
    level.out = begin;
    *begin = 0;
}

static bool IsAssignment(int32_t code) {
    return code == OP_ASSIGN || code == OP_INC || code == OP_DEC;
}

bool IsAssignmentOperator(int32_t code) {
    return IsAssignment(code);
}

bool IsActionOperator(int32_t code) {
    return IsAssignment(code) || code == OP_CALL ||
           (code >= OP_PRE_INCREMENT && code <= OP_POST_DECREMENT);
}

static bool AssignmentAmong(const std::vector<int32_t> &ops, size_t count) {
    for (size_t i = 0; i < count; i++)
        if (IsAssignment(ops[i]))
            return true;
    return false;
}

// The statement as read is the detail, without the blanks a comment left.
[[noreturn]] static void ReportChainedAssignment(void) {
    const zrstmtrecord *record = NewestStatementRecord();
    if (!record || !record->text)
        ReportFatal("Chained assignment", nullptr);
    std::string statement = record->text;
    statement.erase(statement.find_last_not_of(" \t") + 1);
    ReportFatal("Chained assignment", statement.c_str());
}

// While the newest operator does not bind tighter than the one below it,
// the one below is reduced and the newest moves down into its place.
static void ReduceOperators(zrexprlevel &level) {
    while (level.ops.size() >= 2) {
        size_t top = level.ops.size() - 1;
        if (OperatorBindsTighter(level.ops[top], level.ops[top - 1]))
            break;
        // The assignment below would become the target of the newest one
        // (x = y = 3, x += y = 2); an assignment leaves no value, so there
        // is nothing to assign to.
        if (IsAssignment(level.ops[top]) && IsAssignment(level.ops[top - 1]))
            ReportChainedAssignment();
        if (IsAssignment(level.ops[top - 1]) && AssignmentAmong(level.ops, top - 1))
            ReportChainedAssignment();
        ReduceOne(level, level.ops[top - 1], level.counts[top - 1], false);
        level.ops[top - 1] = level.ops[top];
        level.counts[top - 1] = level.counts[top];
        level.ops.pop_back();
        level.counts.pop_back();
    }
}

// Postfix operators whose operands are all on the item stack once they are
// stacked: a bracket group read to its end, a member name, a unit, a
// postfix "++" or "--".
static bool IsCompletePostfix(int32_t code) {
    return code == OP_INDEX || code == OP_ATTRIBUTE || code == OP_CALL || code == OP_LABEL_INDEX ||
           code == OP_MEMBER_READ || code == OP_POST_INCREMENT || code == OP_POST_DECREMENT ||
           (code >= OP_FIRST_UNIT && code <= OP_LAST_UNIT && code != OP_REFERENCE);
}

// Before a postfix operator or "->" is stacked, the postfix constructs
// before it are reduced: f(x).y reads y of the call's result, a[1]cm
// converts the element, a{k}[1] indexes the attribute and (x)cm->y takes
// the member of the converted value. Precedence alone would bind
// the new operator to the last key or name instead. The one exception is a
// member read straight after an index, which becomes one more key of it.
static void ReducePostfixBase(zrexprlevel &level, int32_t next) {
    while (!level.ops.empty() && IsCompletePostfix(level.ops.back())) {
        if (next == OP_MEMBER_READ && level.ops.back() == OP_INDEX)
            return;
        int32_t code = level.ops.back();
        int32_t count = level.counts.back();
        level.ops.pop_back();
        level.counts.pop_back();
        ReduceOne(level, code, count, false);
    }
}

static bool IsSignEnd(char c) {
    return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x1a;
}

// Index or attribute keys: "[" a "]" ["[" b "]" ...], each compiled as a
// bracketed expression. Gives the number of items the operator takes (base
// and keys).
static int32_t CompileKeys(zrexprlevel &level, char **cursor, char close, const char *missing) {
    int32_t count = 1;
    while (**cursor) {
        uint8_t flag = 0;
        zrtoken key = CompileExpression(cursor, 1, &flag);
        if (!key.hasText)
            break;
        if (**cursor != close)
            ReportFatal(missing, nullptr);
        (*cursor)++;
        PushItem(level, std::move(key), "Item Overflow possible missing closing parentheses");
        count++;
        if (**cursor != (close == ']' ? '[' : '{'))
            break;
        (*cursor)++;
    }
    return count;
}

// A call or labelled array: the newest item is the name; a method call
// below becomes a call of "method_" + name with the object as its first
// argument (or, for Math, without it).
static void CompileCall(zrexprlevel &level, char **cursor) {
    zrtoken name;
    if (!level.items.empty()) {
        name = std::move(level.items.back());
        level.items.pop_back();
    }
    int32_t count = 1;
    size_t top = level.ops.size() - 1;
    if (top >= 1 && level.ops[top - 1] == OP_METHOD_CALL) {
        std::string method = name.text;
        zrtoken *object = level.items.empty() ? nullptr : &level.items.back();
        if (object && object->hasText && ZR_StrICmp(object->text.c_str(), "math") == 0) {
            name.text = "method_math_" + method;
            FreeToken(object);
            level.items.pop_back();
        } else {
            name.text = "method_" + method;
            if (object)
                object->kind = TOKEN_COMPILED;
            count++;
        }
        name.hasText = true;
        level.ops.pop_back();
        level.counts.pop_back();
        top--;
        level.ops[top] = OP_CALL;
    }
    while (**cursor) {
        uint8_t flag = 0;
        zrtoken argument = CompileExpression(cursor, 1, &flag);
        char c = **cursor;
        if (c == ',' || c == ')')
            (*cursor)++;
        if (!argument.hasText && c != ',')
            break;
        PushItem(level, std::move(argument), "Item Overflow possible missing closing parentheses");
        count++;
        if (c == ')' || c == 0)
            break;
    }
    name.kind = TOKEN_CALL;
    PushItem(level, std::move(name), "Item Overflow");
    level.counts[top] = -count;
}

// A number read up to an "e" that a "+" and a digit follow: 1e+5, which
// the lexer ends before the "+" (only "e5" and "e-5" are exponents). Never
// a hexadecimal number, whose "e" is a digit.
static bool IsExponentWithPlus(const std::string &number, const char *next) {
    if (next[0] != '+' || !ZR_IsAsciiDigit(next[1]) || number.size() < 2 ||
        (number.back() != 'e' && number.back() != 'E'))
        return false;
    return IsNumeric(number.substr(0, number.size() - 1).c_str());
}

// "new Foo(1)" constructs through the call Foo(1), so "new" is dropped where
// a name follows it. Before anything else ("new = 5", "text new 5", a "new"
// at the end) it is a name like any other.
static void SkipConstructorWords(char **cursor) {
    while (_strnicmp(*cursor, "new ", 4) == 0) {
        char *name = *cursor + 4;
        SkipBlanksAndComments(&name, true, false);
        if (!ZR_IsAsciiLetter(*name) && *name != '_')
            return;
        *cursor = name;
    }
}

zrtoken CompileExpression(char **cursor, uint8_t nested, uint8_t *assignFlag,
                          int32_t *lastOperator) {
    if (s_Depth >= ZR_EXPRESSION_NESTING)
        ReportFatal("Expression nested too deep", nullptr);
    uint8_t ownFlag = 0;
    if (!assignFlag)
        assignFlag = &ownFlag;
    zrexprlevel level;
    level.assignFlag = assignFlag;
    *assignFlag = 0;
    if (nested)
        SkipBlanksAndComments(cursor, true, false);

    bool reduce = true;    // a prefix operator goes straight on to its operand
    bool awaiting = false; // prefix operators stacked, their operand not read yet
    char *prefixStart = nullptr;
    while (**cursor) {
        // Operand.
        if (reduce)
            ReduceOperators(level);
        reduce = true;
        SkipBlanksAndComments(cursor, nested, true);
        SkipConstructorWords(cursor);
        if (!awaiting)
            prefixStart = *cursor;
        char *operandStart = *cursor;
        uint8_t control = 0;
        zrtoken operand = GetToken(cursor, &control);
        int32_t operandCode = 0;
        if (!operand.hasText) {
            int32_t prefix = ScanPrefixOperator(cursor);
            if (!prefix)
                break;
            if (prefix != OP_PAREN) {
                PushOperator(level, prefix, OperatorOperandCount(prefix));
                reduce = false;
                awaiting = true;
                continue;
            }
            uint8_t flag = 0;
            operand = CompileExpression(cursor, 1, &flag, &operandCode);
            if (**cursor == ')')
                (*cursor)++;
            if (!operand.hasText)
                break;
        } else if (operand.text == ":") {
            // A colon belongs to a label (name:) or a labelled array
            // (name:(...)); alone it is neither.
            RefuseLeftOverText(operandStart);
        } else if (operand.kind == TOKEN_NUMBER && IsExponentWithPlus(operand.text, *cursor)) {
            RefuseLeftOverText(operandStart);
        }
        awaiting = false;
        PushItem(level, std::move(operand), "Item Overflow");
        level.lastCode = operandCode;
        size_t nops = level.ops.size();
        if (nops >= 2 && level.ops[nops - 2] == OP_INDEX && level.ops[nops - 1] == OP_MEMBER_READ) {
            // x[1].y: y is one more literal key of the index.
            level.items.back().kind = TOKEN_COMPILED;
            int32_t &indexCount = level.counts[nops - 2];
            indexCount += indexCount < 0 ? -1 : 1;
            level.ops.pop_back();
            level.counts.pop_back();
        }

        // Postfix and binary operators.
        bool more = false;
        for (;;) {
            bool skipped = SkipBlanksAndComments(cursor, nested, true) || control;
            while (!skipped) {
                int32_t unit = ScanUnitSuffix(cursor);
                if (!unit)
                    break;
                ReducePostfixBase(level, unit);
                PushOperator(level, unit, 1);
                skipped = SkipBlanksAndComments(cursor, nested, true) || control;
            }
            char *p = *cursor;
            if ((p[0] == '+' || p[0] == '-') && p[1] == ']')
                break;
            // A sign after blanks starts the next argument ("a -b"), but
            // "+=" and "-=" cannot start one: they go on with this
            // expression, or a loop step such as "i += 2" is lost.
            if (skipped && (p[0] == '+' || p[0] == '-') && p[1] != '=' && !IsSignEnd(p[1]))
                break;
            if (control)
                break;
            int32_t code = ScanBinaryOperator(cursor);
            if (!code)
                break;
            if (code == OP_CLOSE_PAREN || code == OP_CLOSE_INDEX || code == OP_CLOSE_ATTRIBUTE) {
                (*cursor)--;
                break;
            }
            if (code == OP_INDEX || code == OP_ATTRIBUTE || code == OP_MEMBER_READ ||
                code == OP_METHOD_CALL || code == OP_POST_INCREMENT || code == OP_POST_DECREMENT ||
                code == OP_MEMBER_ELE)
                ReducePostfixBase(level, code);
            PushOperator(level, code, OperatorOperandCount(code));
            // After x++ comes an operator, never an operand: i++*2
            // multiplies. Blanks after it count as after any operand.
            if (code == OP_POST_INCREMENT || code == OP_POST_DECREMENT)
                continue;
            SkipBlanksAndComments(cursor, true, false);
            if (code == OP_INDEX || code == OP_ATTRIBUTE) {
                int32_t count =
                    code == OP_INDEX
                        ? CompileKeys(level, cursor, ']', "Missing close brace on array")
                        : CompileKeys(level, cursor, '}', "Missing close curly brace on array");
                level.counts.back() = -count;
                continue;
            }
            if (code == OP_CALL || code == OP_LABEL_INDEX) {
                CompileCall(level, cursor);
                continue;
            }
            SkipBlanksAndComments(cursor, nested, true);
            more = **cursor != 0;
            break;
        }
        if (!more)
            break;
    }

    // At the top level a blank ends the operand a prefix operator needs:
    // x = a != b reads "!" alone, which leaves it without one.
    if (!nested && awaiting)
        RefuseLeftOverText(prefixStart);

    // End: reduce what is stacked, newest first. A compound assignment
    // bound tighter than an assignment below it (x = y += 3) would hand on
    // the value of a call that leaves none.
    while (!level.ops.empty()) {
        int32_t code = level.ops.back();
        int32_t count = level.counts.back();
        level.ops.pop_back();
        level.counts.pop_back();
        if (IsAssignment(code) && AssignmentAmong(level.ops, level.ops.size()))
            ReportChainedAssignment();
        ReduceOne(level, code, count, true);
    }
    if (lastOperator)
        *lastOperator = level.items.size() == 1 ? level.lastCode : 0;
    if (nested)
        SkipBlanksAndComments(cursor, true, false);
    if (level.items.size() == 1)
        return std::move(level.items[0]);
    if (level.items.empty())
        return MakeEmptyToken();
    ReserveText(level, level.items.size());
    for (size_t i = level.items.size(); i-- > 0;)
        PutOperand(&level.out, level.items[i], false);
    *level.out = 0;
    TrimRight(level.buffer);
    return level.buffer[0] ? MakeCompiledToken(level.buffer) : MakeEmptyToken();
}

void RefuseLeftOverText(const char *text) {
    size_t length = strlen(text);
    while (length && (text[length - 1] == ' ' || text[length - 1] == '\t' ||
                      text[length - 1] == '\r' || text[length - 1] == '\n'))
        length--;
    ReportFatal("Unexpected Text", std::string(text, length).c_str());
}

void EmitExpressionText(char **output, const char *text) {
    // The lexer blanks comments in place, so it works on a copy.
    std::string copy = text ? text : "";
    char *cursor = &copy[0];
    uint8_t flag = 0;
    zrtoken result = CompileExpression(&cursor, 1, &flag);
    if (*cursor)
        RefuseLeftOverText(cursor);
    PutTokenText(output, result);
    FreeToken(&result);
}
