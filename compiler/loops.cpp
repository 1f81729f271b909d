// The loop statements. A loop becomes its private local variables, a
// _beginloop<L> label, an exit test jumping to _endloop<L>, an element
// fetch for collections, and at its end the increment, the jump back and the
// release of the private variables.
#include "compiler/loops.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/commands.h"
#include "compiler/diagnostics.h"
#include "compiler/expression.h"
#include "compiler/lexer.h"
#include "compiler/statement.h"
#include "compiler/writer.h"
#include "platform/crt.h"
#include "runtime/zrruntime.h"

// The steps spell out the expressions: x+ is x x*, so every choice is a
// greedy or lazy star.
#define OPEN(g)                                                                                    \
    { HS_OPEN, g }
#define CLOSE(g)                                                                                   \
    { HS_CLOSE, g }
#define BLANKS                                                                                     \
    { HS_BLANKS, 0 }
#define LAZY                                                                                       \
    { HS_ANY_LAZY, 0 }
static const zrheaderstep s_InSteps[] = {
    {HS_CHAR, '('}, BLANKS,        OPEN(1),        {HS_ANY, 0},      LAZY,
    CLOSE(1),       {HS_BLANK, 0}, BLANKS,         {HS_LETTER, 'i'}, {HS_LETTER, 'n'},
    {HS_BLANK, 0},  BLANKS,        OPEN(2),        {HS_ANY, 0},      LAZY,
    CLOSE(2),       BLANKS,        {HS_CHAR, ')'}, {HS_END, 0}};
static const zrheaderstep s_InBraceSteps[] = {
    {HS_CHAR, '('}, BLANKS,        OPEN(1),        {HS_ANY, 0},      LAZY,
    CLOSE(1),       {HS_BLANK, 0}, BLANKS,         {HS_LETTER, 'i'}, {HS_LETTER, 'n'},
    {HS_BLANK, 0},  BLANKS,        OPEN(2),        {HS_ANY, 0},      LAZY,
    CLOSE(2),       BLANKS,        {HS_CHAR, ')'}, BLANKS,           OPEN(3),
    {HS_CHAR, '{'}, CLOSE(3),      {HS_END, 0}};
static const zrheaderstep s_PartsSteps[] = {
    {HS_CHAR, '('}, BLANKS,  OPEN(1),  LAZY,     CLOSE(1),       BLANKS,         {HS_CHAR, ';'},
    BLANKS,         OPEN(2), LAZY,     CLOSE(2), BLANKS,         {HS_CHAR, ';'}, BLANKS,
    OPEN(3),        LAZY,    CLOSE(3), BLANKS,   {HS_CHAR, ')'}, {HS_END, 0}};
static const zrheaderstep s_PartsBraceSteps[] = {
    {HS_CHAR, '('}, BLANKS, OPEN(1), LAZY,           CLOSE(1), BLANKS,
    {HS_CHAR, ';'}, BLANKS, OPEN(2), LAZY,           CLOSE(2), BLANKS,
    {HS_CHAR, ';'}, BLANKS, OPEN(3), LAZY,           CLOSE(3), BLANKS,
    {HS_CHAR, ')'}, BLANKS, OPEN(4), {HS_CHAR, '{'}, CLOSE(4), {HS_END, 0}};
#undef OPEN
#undef CLOSE
#undef BLANKS
#undef LAZY

const zrheaderpattern ForHeaderPatterns[ZR_FOR_PATTERNS] = {
    {"\\(\\s*(.+?)\\s+in\\s+(.+?)\\s*\\)", s_InSteps},
    {"\\(\\s*(.+?)\\s+in\\s+(.+?)\\s*\\)\\s*({)", s_InBraceSteps},
    {"\\(\\s*(.*?)\\s*;\\s*(.*?)\\s*;\\s*(.*?)\\s*\\)", s_PartsSteps},
    {"\\(\\s*(.*?)\\s*;\\s*(.*?)\\s*;\\s*(.*?)\\s*\\)\\s*({)", s_PartsBraceSteps},
};

static bool IsRegexBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A backtracking search tries the choices of each star in its order
// (greedy: one more first; lazy: one fewer first) and takes the first way
// that reaches the end; with nested lazy groups over a long line that is
// exponential. Whether the steps from k on can match from p does not depend
// on how p was reached, so it is worked out once for every (k, p), from the
// end of the text backwards, as bit k of ok[p]. The captures then follow
// the first choice that can still match at every star, which is the way the
// backtracking search finds.
//
// A header may be hundreds of megabytes: ok[] is kept only at every
// kOkBlock-th position and worked out again, one block at a time, where the
// captures are followed, so the memory is a small part of the text's.
namespace {

const size_t kOkBlock = 64;

struct zrheadermatcher {
    const unsigned char *text;
    size_t n;
    size_t end;                        // the step count; bit end is the end of the steps
    uint32_t consume[256];             // steps that take the byte and go on to the next step
    uint32_t stay[256];                // stars that take the byte and stay
    uint32_t epsilon;                  // steps passed without a byte
    std::vector<uint32_t> checkpoints; // ok[] at every kOkBlock-th position
    uint32_t block[kOkBlock + 1];      // ok[] from blockStart to blockStart + kOkBlock
    size_t blockStart;
    bool blockSet;

    // ok[p] from ok[p + 1] (after; 0 past the end).
    uint32_t Step(uint32_t after, size_t p) const {
        uint32_t bits = 1u << end;
        if (p < n) {
            unsigned char c = text[p];
            bits |= (after >> 1 & consume[c]) | (after & stay[c]);
        }
        for (;;) {
            uint32_t more = bits | (bits >> 1 & epsilon);
            if (more == bits)
                return bits;
            bits = more;
        }
    }

    uint32_t Ok(size_t p) {
        if (!blockSet || p < blockStart || p > blockStart + kOkBlock) {
            blockStart = p / kOkBlock * kOkBlock;
            size_t last = blockStart + kOkBlock < n ? blockStart + kOkBlock : n;
            uint32_t bits = last == n ? Step(0, n) : checkpoints[last / kOkBlock];
            block[last - blockStart] = bits;
            for (size_t q = last; q-- > blockStart;)
                block[q - blockStart] = bits = Step(bits, q);
            blockSet = true;
        }
        return block[p - blockStart];
    }
};

bool StepTakes(const zrheaderstep &step, unsigned char c) {
    switch (step.op) {
    case HS_CHAR:
        return c == (unsigned char)step.c;
    case HS_LETTER:
        return (c | 0x20) == (unsigned char)step.c;
    case HS_BLANK:
    case HS_BLANKS:
        return IsRegexBlank(c);
    case HS_ANY:
    case HS_ANY_LAZY:
        return c != '\n';
    default:
        return false;
    }
}

// The bytes the steps take one each, in their order, stand in every match
// in that order: a text without them cannot match, which is quickly seen.
bool HoldsRequiredBytes(const unsigned char *t, size_t n, const zrheaderstep *steps) {
    size_t p = 0;
    for (const zrheaderstep *step = steps; step->op != HS_END; step++) {
        if (step->op != HS_CHAR && step->op != HS_LETTER)
            continue;
        while (p < n && !StepTakes(*step, t[p]))
            p++;
        if (p == n)
            return false;
        p++;
    }
    return true;
}

} // namespace

int32_t RegexArgs(const char *text, std::vector<zrtoken> &args, const zrheaderpattern &pattern,
                  size_t *matchStart, size_t *matchEnd) {
    if (!text)
        return 0;
    const zrheaderstep *steps = pattern.steps;
    size_t end = 0;
    int32_t groups = 0;
    while (steps[end].op != HS_END) {
        if (steps[end].op == HS_OPEN && steps[end].c > groups)
            groups = steps[end].c;
        end++;
    }
    size_t n = strlen(text);
    const unsigned char *t = (const unsigned char *)text;
    if (!HoldsRequiredBytes(t, n, steps))
        return 0;
    zrheadermatcher m;
    m.text = t;
    m.n = n;
    m.end = end;
    m.epsilon = 0;
    for (size_t k = 0; k < end; k++) {
        uint8_t op = steps[k].op;
        if (op == HS_BLANKS || op == HS_ANY_LAZY || op == HS_OPEN || op == HS_CLOSE)
            m.epsilon |= 1u << k;
    }
    for (int c = 0; c < 256; c++) {
        m.consume[c] = 0;
        m.stay[c] = 0;
        for (size_t k = 0; k < end; k++) {
            if (!StepTakes(steps[k], (unsigned char)c))
                continue;
            if (steps[k].op == HS_BLANKS || steps[k].op == HS_ANY_LAZY)
                m.stay[c] |= 1u << k;
            else
                m.consume[c] |= 1u << k;
        }
    }
    m.checkpoints.resize(n / kOkBlock + 1);
    m.blockSet = false;
    m.blockStart = 0;
    size_t start = SIZE_MAX;
    uint32_t bits = 0;
    for (size_t p = n + 1; p-- > 0;) {
        bits = m.Step(bits, p);
        if (p % kOkBlock == 0)
            m.checkpoints[p / kOkBlock] = bits;
        if (bits & 1)
            start = p;
    }
    if (start == SIZE_MAX)
        return 0;
    std::vector<size_t> from((size_t)groups + 1), to((size_t)groups + 1);
    size_t p = start;
    for (size_t k = 0; k < end;) {
        const zrheaderstep &step = steps[k];
        switch (step.op) {
        case HS_BLANKS:
            if (p < n && IsRegexBlank(t[p]) && (m.Ok(p + 1) >> k & 1))
                p++;
            else
                k++;
            break;
        case HS_ANY_LAZY:
            if (m.Ok(p) >> (k + 1) & 1)
                k++;
            else
                p++;
            break;
        case HS_OPEN:
            from[(size_t)step.c] = p;
            k++;
            break;
        case HS_CLOSE:
            to[(size_t)step.c] = p;
            k++;
            break;
        default:
            p++;
            k++;
            break;
        }
    }
    for (int32_t g = 1; g <= groups; g++)
        args.push_back(MakeStringToken(text + from[(size_t)g], to[(size_t)g] - from[(size_t)g]));
    if (matchStart)
        *matchStart = start;
    if (matchEnd)
        *matchEnd = p;
    return groups;
}

// ---------------------------------------------------------------- operands

static void ReadOperandNumber(zrloopoperand *operand) {
    const char *text = operand->token.hasText ? operand->token.text.c_str() : nullptr;
    operand->isNumber = IsNumeric(text) ? 1 : 0;
    operand->isFloat = IsFloatText(text) ? 1 : 0;
    operand->intValue = 0;
    operand->value = 0;
    if (!operand->isNumber)
        return;
    // Digit runs of any length: the double takes the float reading for both
    // kinds of text, the integer saturates.
    operand->value = strtod(text, nullptr);
    long long whole = strtoll(text, nullptr, 10);
    if (whole > INT32_MAX)
        whole = INT32_MAX;
    else if (whole < INT32_MIN)
        whole = INT32_MIN;
    operand->intValue = (int32_t)whole;
}

void SetLoopOperand(zrloopoperand *operand, zrtoken token) {
    FreeToken(&operand->token);
    operand->token = std::move(token);
    ReadOperandNumber(operand);
}

void TakeLoopOperand(zrloopoperand *operand, zrtoken *token) {
    SetLoopOperand(operand, std::move(*token));
    *token = MakeEmptyToken();
    operand->present = 1;
}

// A value operand as a word; the empty token (a keyword in last place)
// writes nothing.
static void PutOperand(char **output, const zrloopoperand &operand) {
    if (operand.token.hasText)
        PutTokenWord(output, operand.token);
}

// ---------------------------------------------------------------- writing

static void PutCommand(char **output, const char *name) {
    EmitCommandWord(output, name, 0);
}

static void CloseCommand(char **output, const char *name) {
    EmitCommandClose(output, name, 0);
}

// (<value> <name> local), the value already written after the "(".
static void EndLocal(char **output, const std::string &name) {
    PutWord(output, name.c_str());
    CloseCommand(output, "local");
}

static void PutJump(char **output, const char *prefix, uint32_t id, const char *jump) {
    PutNumberedWord(output, prefix, (int32_t)id);
    PutCommand(output, jump);
}

// A loop-private name: prefix and loop id, kept in the record so the loop's
// end frees it.
static const std::string &MakeName(std::string *slot, const char *prefix, uint32_t id) {
    *slot = prefix + std::to_string(id);
    return *slot;
}

static std::string NumberedName(const char *prefix, uint32_t id) {
    return prefix + std::to_string(id);
}

// ---------------------------------------------------------------- opening

enum : uint32_t {
    KW_COUNT,
    KW_FROM,
    KW_IN,
    KW_INARRAY,
    KW_INARRAYINDEX,
    KW_INARRAYINDEX0,
    KW_INARRAYATTRIB,
    KW_INARRAYATTRIB0,
    KW_STEP,
    KW_TO,
    KW_NONE,
};

static const char *const s_Keywords[KW_NONE] = {
    "count",         "from",           "in",   "inarray", "inarrayindex", "inarrayindex0",
    "inarrayattrib", "inarrayattrib0", "step", "to",
};

static uint32_t LoopKeyword(const zrtoken &token) {
    if (!token.hasText)
        return KW_NONE;
    for (uint32_t k = 0; k < KW_NONE; k++)
        if (ZR_StrICmp(token.text.c_str(), s_Keywords[k]) == 0)
            return k;
    return KW_NONE;
}

static zrloopoperand *KeywordOperand(zrlooprecord &loop, uint32_t keyword) {
    switch (keyword) {
    case KW_COUNT:
        return &loop.count;
    case KW_FROM:
        return &loop.from;
    case KW_IN:
        return &loop.in;
    case KW_INARRAY:
        return &loop.inarray;
    case KW_INARRAYINDEX:
        return &loop.inarrayindex;
    case KW_INARRAYINDEX0:
        return &loop.inarrayindex0;
    case KW_INARRAYATTRIB:
        return &loop.inarrayattrib;
    case KW_INARRAYATTRIB0:
        return &loop.inarrayattrib0;
    case KW_STEP:
        return &loop.step;
    default:
        return &loop.to;
    }
}

// The array-kind collections with the command that fetches one element,
// in the order they are written.
struct zrarraykind {
    zrloopoperand zrlooprecord::*operand;
    const char *fetch;
};
static const zrarraykind s_ArrayKinds[] = {
    {&zrlooprecord::inarray, "arraysingleitem"},
    {&zrlooprecord::inarrayindex, "arraysingleindex"},
    {&zrlooprecord::inarrayindex0, "arraysingleindex0"},
    {&zrlooprecord::inarrayattrib, "arraysingleattrib"},
    {&zrlooprecord::inarrayattrib0, "arraysingleattrib0"},
};

static void TakePositional(zrloopoperand *operand, zrtoken *token, const char *message) {
    if (operand->present)
        ReportFatal(message, nullptr);
    TakeLoopOperand(operand, token);
}

// Keywords, the loop variable and up to three positional values.
static void ReadKeywordForm(zrlooprecord &loop, zrtoken *args, int32_t count) {
    int32_t positional[3];
    int32_t positionals = 0;
    for (int32_t i = 0; i < count; i++) {
        uint32_t keyword = LoopKeyword(args[i]);
        if (keyword != KW_NONE) {
            // In last place the keyword takes args[count], the empty token.
            // An end named without a value would be tested against a private
            // name that nothing sets.
            if (keyword == KW_TO && i + 1 >= count)
                ReportFatal("beginloop to without value", nullptr);
            FreeToken(&args[i]);
            zrloopoperand *operand = KeywordOperand(loop, keyword);
            FreeToken(&operand->token);
            TakeLoopOperand(operand, &args[i + 1]);
            i++;
        } else if (!loop.var.present && args[i].hasText && IsIdentifier(args[i].text.c_str())) {
            TakeLoopOperand(&loop.var, &args[i]);
        } else {
            if (positionals == 3)
                ReportFatal("too many parameters for beginloop", nullptr);
            positional[positionals++] = i;
        }
    }
    if (positionals == 1) {
        if (loop.to.present)
            TakePositional(&loop.from, &args[positional[0]], "two froms on beginloop");
        else
            TakePositional(&loop.count, &args[positional[0]], "two counts on beginloop");
    } else if (positionals >= 2) {
        TakePositional(&loop.from, &args[positional[0]], "two froms on beginloop");
        TakePositional(&loop.to, &args[positional[1]], "two tos on beginloop");
        if (positionals == 3)
            TakePositional(&loop.step, &args[positional[2]], "two steps on beginloop");
    }
}

// Whether a collection capture is all of the collection: its brackets pair
// up (the header pattern without a brace ends at the first ")", so f(a)+1
// would be cut to f(a) and lose the rest) and it holds no comment, which
// the expression would drop.
static bool IsWholeCollection(const std::string &text) {
    std::string open;
    char quote = 0;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (quote) {
            if (c == '\\' && i + 1 < text.size())
                i++;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';' || (c == '/' && i + 1 < text.size() && text[i + 1] == '/')) {
            return false;
        } else if (c == '(' || c == '[' || c == '{') {
            open += c;
        } else if (c == ')' || c == ']' || c == '}') {
            char opener = c == ')' ? '(' : c == ']' ? '[' : '{';
            if (open.empty() || open.back() != opener)
                return false;
            open.pop_back();
        }
    }
    return open.empty();
}

// The captures of FOR (name in collection) are source text: the name is
// lower-cased as the lexer does every word, and the collection is compiled
// as the expression it is, which must take the whole capture.
static void ReadInHeader(zrtoken *args) {
    if (!args[0].hasText || !IsIdentifier(args[0].text.c_str()))
        ReportFatal("invalid for header", args[0].hasText ? args[0].text.c_str() : "");
    StrLower(&args[0].text[0]);
    std::string text = args[1].hasText ? args[1].text : std::string();
    if (!IsWholeCollection(text))
        ReportFatal("invalid for header", text.c_str());
    char *cursor = &text[0];
    uint8_t flag = 0;
    zrtoken collection = CompileExpression(&cursor, 1, &flag);
    if (!collection.hasText || *cursor)
        ReportFatal("invalid for header", args[1].text.c_str());
    args[1] = std::move(collection);
}

// A collection that compiled to a plain name is read as that variable;
// anything else is written as the value it is.
static bool IsPlainName(const zrtoken &token) {
    return token.kind == TOKEN_WORD && token.hasText && token.text[0] != '(';
}

// Step defaults: from 1; a direction from numeric ends, else 1 without an
// end, else none (worked out at run time).
static void ApplyDefaults(zrlooprecord &loop) {
    if (!loop.from.present)
        SetLoopOperand(&loop.from, MakeNumberToken("1"));
    if (!loop.step.present) {
        if (loop.to.present && loop.to.isNumber && loop.from.isNumber)
            SetLoopOperand(&loop.step,
                           MakeNumberToken(loop.from.value > loop.to.value ? "-1" : "1"));
        else if (!loop.to.present)
            SetLoopOperand(&loop.step, MakeNumberToken("1"));
    }
    if (loop.step.isNumber && loop.step.value < 0)
        loop.negStep = 1;
}

static bool HasArrayCollection(const zrlooprecord &loop) {
    for (const zrarraykind &kind : s_ArrayKinds)
        if ((loop.*kind.operand).present)
            return true;
    return false;
}

// The end value T: the numeric end as written, else the private end name.
static void PutEnd(char **output, const zrlooprecord &loop) {
    if (loop.to.isNumber)
        PutOperand(output, loop.to);
    else
        EmitVariableRef(output, NumberedName("_loopto", loop.id).c_str());
}

// The index the loop counts with: its own variable, or _li<L> when there is
// none or a collection is walked.
static const std::string &IndexName(const zrlooprecord &loop) {
    return loop.generatedIndex ? loop.liName : loop.var.token.text;
}

// The private variables before the loop's label.
static void EmitLoopLocals(char **output, zrlooprecord &loop, uint32_t form) {
    uint32_t id = loop.id;
    bool collection = loop.in.present || HasArrayCollection(loop);
    if (!loop.var.present || collection) {
        loop.generatedIndex = 1;
        MakeName(&loop.liName, "_li", id);
    }
    const std::string &index = IndexName(loop);
    bool endGiven = loop.to.present || loop.count.present;
    // A made end value: compiled text, never numeric.
    std::string madeEnd;

    OpenTail(output);
    PutOperand(output, loop.from);
    EndLocal(output, index);

    if (loop.in.present) {
        OpenTail(output);
        PutOperand(output, loop.in);
        EndLocal(output, MakeName(&loop.loopInName, "_loopin", id));
        if (!endGiven)
            madeEnd = "((" + loop.loopInName + " atref) strlinecount)";
    }
    if (HasArrayCollection(loop)) {
        OpenTail(output);
        for (const zrarraykind &kind : s_ArrayKinds) {
            const zrloopoperand &operand = loop.*kind.operand;
            if (!operand.present)
                continue;
            if (form == LOOP_FORM_IN && IsPlainName(operand.token)) {
                OpenTail(output);
                PutWord(output, operand.token.text.c_str());
                EmitCommandCloseIdx(output, CMD_ATREF);
            } else {
                PutOperand(output, operand);
            }
        }
        EndLocal(output, MakeName(&loop.loopInName, "_loopin", id));
        if (!endGiven)
            madeEnd = "(" + loop.loopInName + " ele_dim1)";
    }
    if (!madeEnd.empty()) {
        // The made text stands for the end from here on.
        SetLoopOperand(&loop.to, MakeCompiledToken(madeEnd.c_str()));
    }
    if (!loop.to.isNumber && loop.to.token.hasText) {
        OpenTail(output);
        PutOperand(output, loop.to);
        EndLocal(output, MakeName(&loop.loopToName, "_loopto", id));
    }
    if (!loop.step.isNumber) {
        OpenTail(output);
        if (loop.step.present) {
            PutOperand(output, loop.step);
            EndLocal(output, MakeName(&loop.loopStepName, "_loopstep", id));
            OpenTail(output);
            OpenTail(output);
            EmitVariableRef(output, loop.loopStepName.c_str());
            CloseCommand(output, "sgnnozero");
            EndLocal(output, MakeName(&loop.loopSignName, "_loopsign", id));
        } else {
            OpenTail(output);
            PutEnd(output, loop);
            EmitVariableRef(output, index.c_str());
            CloseCommand(output, "subtractsgnnozero");
            EndLocal(output, MakeName(&loop.loopStepName, "_loopstep", id));
        }
    }
    if (loop.count.present) {
        OpenTail(output);
        PutWord(output, "1");
        EndLocal(output, MakeName(&loop.lciName, "_lci", id));
        if (!loop.count.isNumber) {
            OpenTail(output);
            PutOperand(output, loop.count);
            EndLocal(output, MakeName(&loop.loopCountName, "_loopcount", id));
        }
    }
}

// The exit test of the keyword and collection forms.
static void EmitExitTest(char **output, zrlooprecord &loop) {
    const std::string &index = IndexName(loop);
    OpenTail(output);
    if (loop.count.present) {
        EmitVariableRef(output, loop.lciName.c_str());
        if (loop.count.isNumber)
            PutOperand(output, loop.count);
        else
            EmitVariableRef(output, loop.loopCountName.c_str());
        CloseCommand(output, "lessthan");
    } else if (loop.step.isNumber) {
        EmitVariableRef(output, index.c_str());
        PutEnd(output, loop);
        CloseCommand(output, loop.negStep ? "greaterthan" : "lessthan");
    } else {
        OpenTail(output);
        EmitVariableRef(output, index.c_str());
        PutEnd(output, loop);
        CloseCommand(output, "subtractsgn");
        EmitVariableRef(
            output, NumberedName(loop.step.present ? "_loopsign" : "_loopstep", loop.id).c_str());
        CloseCommand(output, "equal");
    }
    PutJump(output, "_endloop", loop.id, "_if");
    loop.endUsed = 1;
}

// One element of the collection into the loop variable, per collection
// given.
static void EmitElementFetch(char **output, const zrlooprecord &loop) {
    auto fetch = [&](bool inList, const char *command) {
        OpenTail(output);
        OpenTail(output);
        EmitVariableRef(output, loop.liName.c_str());
        if (inList)
            EmitVariableRef(output, loop.loopInName.c_str());
        else
            PutWord(output, loop.loopInName.c_str());
        CloseCommand(output, command);
        if (loop.var.present)
            PutWord(output, loop.var.token.text.c_str());
        CloseCommand(output, "local");
    };
    if (loop.in.present)
        fetch(true, "strline");
    for (const zrarraykind &kind : s_ArrayKinds)
        if ((loop.*kind.operand).present)
            fetch(false, kind.fetch);
}

// ---------------------------------------------------------------- three-part header

static std::string TrimBlanks(const char *begin, const char *end) {
    while (begin < end && IsRegexBlank((unsigned char)*begin))
        begin++;
    while (end > begin && IsRegexBlank((unsigned char)end[-1]))
        end--;
    return std::string(begin, (size_t)(end - begin));
}

// Cuts text into pieces at each separator that stands outside quotes and
// brackets, each piece without its outer blanks. The scan stops at the end
// of the text or at a closer that no bracket of the text opened, and *end
// points there. A quoted text is read as the lexer reads it (a backslash
// escapes the quote or itself); one left open takes the rest. False when a
// closer pairs with another kind of opener.
static bool SplitOutsideBrackets(const char *text, char separator, std::vector<std::string> *pieces,
                                 const char **end) {
    std::string open;
    const char *piece = text;
    const char *p = text;
    for (; *p; p++) {
        char c = *p;
        if (c == '"' || c == '\'') {
            const char *q = p + 1;
            while (*q && *q != c)
                q += *q == '\\' && (q[1] == c || q[1] == '\\') ? 2 : 1;
            p = q;
            if (!*p)
                break;
        } else if (c == '(' || c == '[' || c == '{') {
            open += c;
        } else if (c == ')' || c == ']' || c == '}') {
            if (open.empty())
                break;
            if (open.back() != (c == ')' ? '(' : c == ']' ? '[' : '{'))
                return false;
            open.pop_back();
        } else if (c == separator && open.empty()) {
            pieces->push_back(TrimBlanks(piece, p));
            piece = p + 1;
        }
    }
    pieces->push_back(TrimBlanks(piece, p));
    *end = p;
    return true;
}

// Blanks and the ";" and "//" comments that run to the end of their line.
static const char *SkipHeaderBlanks(const char *p) {
    for (;;) {
        if (IsRegexBlank((unsigned char)*p)) {
            p++;
        } else if (*p == ';' || (p[0] == '/' && p[1] == '/')) {
            while (*p && *p != '\r' && *p != '\n')
                p++;
        } else {
            return p;
        }
    }
}

// The expressions of a three-part header's part: cut at the commas outside
// brackets and quotes (a part is balanced, the header reader saw to that).
static std::vector<std::string> PartPieces(const zrtoken &part) {
    std::vector<std::string> pieces;
    const char *end = nullptr;
    SplitOutsideBrackets(part.Text(), ',', &pieces, &end);
    return pieces;
}

// The start and the next part may list several expressions, run in order as
// in C; an empty one among them is a slip. The condition is one test: C
// would test only its last expression, and a comma there is most likely
// meant as "and".
static void CheckPartPieces(const zrlooprecord &loop) {
    if (PartPieces(loop.cond.token).size() > 1)
        ReportFatal("comma in for condition", loop.cond.token.Text());
    for (const zrloopoperand *part : {&loop.init, &loop.next}) {
        std::vector<std::string> pieces = PartPieces(part->token);
        if (pieces.size() < 2)
            continue;
        for (const std::string &piece : pieces)
            if (piece.empty())
                ReportFatal("invalid for header", part->token.Text());
    }
}

// Each expression of the part in a block of its own, in order: one
// expression is written as it always was.
static void EmitPart(char **output, const zrtoken &part) {
    for (const std::string &piece : PartPieces(part)) {
        OpenBlockTail(output);
        EmitExpressionText(output, piece.c_str());
        CloseBlockTail(output);
    }
}

int32_t CompileBeginLoop(char **output, zrtoken *args, int32_t count, uint32_t form) {
    if (form == LOOP_FORM_IN && count >= 2)
        ReadInHeader(args);
    TakeTrailingBrace(args, &count, 4);
    int32_t depth = PushStackDepth(&g_State.loopDepth, "beginloops nested too deep");
    zrlooprecord &loop = g_State.loopStack[depth];
    loop = zrlooprecord();
    loop.id = ++g_State.loopId;
    loop.withDepth = (uint32_t)g_State.withDepth;
    loop.noParams = count == 0 ? 1 : 0;

    if (form == LOOP_FORM_THREE_PART) {
        loop.threePart = 1;
        TakeLoopOperand(&loop.init, &args[0]);
        TakeLoopOperand(&loop.cond, &args[1]);
        TakeLoopOperand(&loop.next, &args[2]);
        CheckPartPieces(loop);
        EmitPart(output, loop.init.token);
    } else if (form == LOOP_FORM_IN) {
        TakeLoopOperand(&loop.var, &args[0]);
        TakeLoopOperand(&loop.inarrayindex, &args[1]);
    } else {
        ReadKeywordForm(loop, args, count);
    }
    FreeArgs(args, count);

    bool counted = !loop.noParams && !loop.threePart;
    if (counted) {
        ApplyDefaults(loop);
        EmitLoopLocals(output, loop, form);
    }
    EmitLabelDef(output, "_beginloop", (int32_t)loop.id);
    if (counted) {
        // Without an end (no TO, COUNT or collection) the loop counts
        // without an exit test, left by BREAK as a loop without arguments.
        if (loop.to.present || loop.count.present || loop.in.present || HasArrayCollection(loop))
            EmitExitTest(output, loop);
        EmitElementFetch(output, loop);
    } else if (loop.threePart) {
        // An empty condition tests nothing: the loop is left by BREAK only.
        char *before = *output;
        EmitExpressionText(output, loop.cond.token.Text());
        if (*output != before) {
            PutSpace(output);
            PutJump(output, "_endloop", loop.id, "_ifnot");
            loop.endUsed = 1;
        }
    }
    return 0;
}

// FOR (init; condition; next) from its "(": the parts are cut at the ";"
// outside brackets and quotes and end at the ")" that closes the "(", so a
// part keeps its own brackets and quoted ")" whether or not the "{" follows
// on the line. After the ")" only blanks, comments and one "{" may stand:
// anything else would be dropped unseen. Appends init, condition, next and
// the "{" when there is one; fatal "invalid for header" with the header as
// its detail when it is not of that shape.
static int32_t ReadPartsHeader(const char *header, std::vector<zrtoken> &args) {
    std::vector<std::string> parts;
    const char *end = header + 1;
    bool closed = SplitOutsideBrackets(header + 1, ';', &parts, &end) && *end == ')';
    const char *rest = closed ? SkipHeaderBlanks(end + 1) : end;
    bool brace = closed && *rest == '{';
    if (brace)
        rest = SkipHeaderBlanks(rest + 1);
    if (!closed || parts.size() != 3 || *rest) {
        std::string text = TrimBlanks(header, header + strlen(header));
        ReportFatal("invalid for header", text.c_str());
    }
    for (const std::string &part : parts)
        args.push_back(MakeStringToken(part.c_str(), part.size()));
    if (brace)
        args.push_back(MakeStringToken("{", 1));
    return (int32_t)args.size();
}

// Where a FOR header's "(" may stand: after blanks, and the word "each".
static const char *HeaderStart(const char *text) {
    const char *p = SkipHeaderBlanks(text);
    if (_strnicmp(p, "each", 4) == 0 && (IsRegexBlank((unsigned char)p[4]) || p[4] == '('))
        p = SkipHeaderBlanks(p + 4);
    return p;
}

bool CompileForHeader(const char *text, char **output) {
    // Three parts first (with the brace, then without), then name in
    // collection. The three-part patterns only find the header: its parts
    // are read by the brackets.
    static const struct {
        int32_t pattern;
        uint32_t form;
    } order[] = {
        {3, LOOP_FORM_THREE_PART}, {2, LOOP_FORM_THREE_PART}, {1, LOOP_FORM_IN}, {0, LOOP_FORM_IN}};
    for (const auto &o : order) {
        std::vector<zrtoken> args;
        size_t start = 0, end = 0;
        int32_t count = RegexArgs(text, args, ForHeaderPatterns[o.pattern], &start, &end);
        if (count == 0)
            continue;
        // The header is the whole text: nothing before its "(" but the word
        // "each" (for each (x in a)), and after the ")" of a
        // name-in-collection header only blanks, comments and the "{" its
        // pattern takes (a cut collection is refused with its own detail).
        if (HeaderStart(text) != text + start ||
            (o.form == LOOP_FORM_IN && args[1].hasText && IsWholeCollection(args[1].text) &&
             *SkipHeaderBlanks(text + end))) {
            std::string whole = TrimBlanks(text, text + strlen(text));
            ReportFatal("invalid for header", whole.c_str());
        }
        if (o.form == LOOP_FORM_THREE_PART) {
            FreeArgs(args.data(), count);
            args.clear();
            count = ReadPartsHeader(text + start, args);
        }
        args.push_back(MakeEmptyToken());
        CompileBeginLoop(output, args.data(), count, o.form);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- closing

void CompileEndLoop(char **output) {
    // A loop block can outlive its loop (the loop stack starts empty in
    // every file, NEXT may close the loop before its "}").
    if (g_State.loopDepth < 1)
        ReportFatal("endloop without beginloop", nullptr);
    zrlooprecord &loop = g_State.loopStack[g_State.loopDepth];
    if (loop.isWhile)
        ReportFatal("endloop without beginloop", nullptr);
    g_State.pendingBlockKind = 0;
    if (loop.continueUsed)
        EmitLabelDef(output, "_continueloop", (int32_t)loop.id);
    if (loop.threePart) {
        EmitPart(output, loop.next.token);
    } else if (!loop.noParams) {
        OpenTail(output);
        if (loop.step.isNumber)
            PutOperand(output, loop.step);
        else
            EmitVariableRef(output, NumberedName("_loopstep", loop.id).c_str());
        PutWord(output, IndexName(loop).c_str());
        CloseCommand(output, "inc");
        if (loop.count.present) {
            OpenTail(output);
            PutWord(output, loop.lciName.c_str());
            CloseCommand(output, "inc");
        }
    }
    PutJump(output, "_beginloop", loop.id, "_goto");
    if (loop.endUsed)
        EmitLabelDef(output, "_endloop", (int32_t)loop.id);
    const std::string *names[] = {&loop.loopCountName, &loop.lciName,      &loop.loopInName,
                                  &loop.liName,        &loop.loopStepName, &loop.loopSignName,
                                  &loop.loopToName};
    bool any = false;
    for (const std::string *name : names) {
        if (name->empty())
            continue;
        if (!any)
            OpenTail(output);
        any = true;
        PutWord(output, name->c_str());
    }
    if (any)
        CloseCommand(output, "free");
    if ((int32_t)loop.withDepth != g_State.withDepth)
        ReportFatal("with statement crosses a loop", nullptr);
    loop = zrlooprecord();
    g_State.loopDepth--;
}

void CloseLoopBlock(char **output, uint8_t) {
    CompileEndLoop(output);
}
