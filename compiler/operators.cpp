// Operators: the table of codes with their precedence, operand count and
// command, the three scanners, and the unit words.
#include <cstring>

#include "compiler/compilestate.h"
#include "compiler/lexer.h"
#include "runtime/zrascii.h"
#include "runtime/zrruntime.h"

namespace {

// Rows are indexed by operator code. The scanners return these codes, and the compiler reads each
// row through OperatorPriority, OperatorOperandCount and OperatorCommandName.
struct zroperator {
    const char *text;
    int32_t precedence;  // smaller binds tighter
    int32_t count;       // negative: operands written last to first
    const char *command; // null: the expression compiler writes none
};

// By code. The bracket operators' counts are replaced once their contents
// are read; the units are stacked with one operand. "->" (and ".length")
// binds before the other prefix operators, as a member read does: -p->x
// negates the member. "@" and "&" stand level with it, so that @p->x still
// takes the member of what @p reads.
const zroperator OperatorTable[OP_CODES] = {
    /*  0 */ {nullptr, 999999, 0, nullptr},
    /*  1 */ {"+", 4, -2, "add"},
    /*  2 */ {"&", 8, -2, "and"},
    /*  3 */ {"->", -1, 2, nullptr}, // member name gives "ele_" + name
    /*  4 */ {"@", -1, 1, "at"},
    /*  5 */ {"]", 12, 0, "arrayref"},
    /*  6 */ {")", 12, 0, nullptr},
    /*  7 */ {"/", 3, -2, "divide"},
    /*  8 */ {"==", 7, -2, "equal"},
    /*  9 */ {">=", 5, -2, "equalgreaterthan"},
    /* 10 */ {"<=", 5, -2, "equallessthan"},
    /* 11 */ {">", 5, -2, "greaterthan"},
    /* 12 */ {"<", 5, -2, "lessthan"},
    /* 13 */ {"&&", 9, -2, "logand"},
    /* 14 */ {"!", 6, 1, "lognot"},
    /* 15 */ {"||", 10, -2, "logor"},
    /* 16 */ {"*", 1, 1, "memgetbyte"},
    /* 17 */ {"#", 1, 1, "memgetlong"},
    /* 18 */ {"%", 1, 1, "memgetword"},
    /* 19 */ {"%", 3, -2, "modulus"},
    /* 20 */ {"*", 3, -2, "multiply"},
    /* 21 */ {"-", 1, 1, "negate"},
    /* 22 */ {"!=", 7, -2, "notequal"},
    /* 23 */ {"[", -999, 0, "arrayref"},
    /* 24 */ {"(", -999, 1, ""}, // the called word is the command
    /* 25 */ {"(", 12, 0, nullptr},
    /* 26 */ {"|", 8, -2, "or"},
    /* 27 */ {"+", 0, 1, "positive"},
    /* 28 */ {"=", 11, -2, "set"},
    /* 29 */ {"<<", 8, -2, "shiftleft"},
    /* 30 */ {">>", 8, -2, "shiftright"},
    /* 31 */ {"$", 0, 1, "str"},
    /* 32 */ {"$", 5, -2, "strcat"},
    /* 33 */ {"-", 4, -2, "subtract"},
    /* 34 */ {"^", 8, -2, "xor"},
    /* 35 */ {":(", -999, 1, "arraylabel"},
    /* 36 */ {"in", 1, 0, "toinches"},
    /* 37 */ {"um", 1, 0, "tomicrometers"},
    /* 38 */ {"mm", 1, 0, "tomillimeters"},
    /* 39 */ {"cm", 1, 0, "tocentimeters"},
    /* 40 */ {"pct", 1, 0, "topercentage"},
    /* 41 */ {"pt", 1, 0, "topoints"},
    /* 42 */ {"pica", 1, 0, "topicas"},
    /* 43 */ {"&", -1, 1, "varreference"},
    /* 44 */ {"pixels", 1, 0, "topixels"},
    /* 45 */ {"pixelsx", 1, 0, "topixelsx"},
    /* 46 */ {"pixelsy", 1, 0, "topixelsy"},
    /* 47 */ {"size", 1, 0, "tosize"},
    /* 48 */ {"sizex", 1, 0, "tosizex"},
    /* 49 */ {"sizey", 1, 0, "tosizey"},
    /* 50 */ {"{", -998, 0, "arrayaref"},
    /* 51 */ {"}", 13, 0, "arrayaref"},
    /* 52 */ {".", -1000, -2, "arrayref"},
    /* 53 */ {"++", -997, 1, "preincrement"},
    /* 54 */ {"--", -997, 1, "predecrement"},
    /* 55 */ {"++", -997, 1, "postincrement"},
    /* 56 */ {"--", -997, 1, "postdecrement"},
    /* 57 */ {".(", -1000, -2, nullptr}, // turned into a call
    /* 58 */ {"+=", 7, -2, "inc"},
    /* 59 */ {"-=", 7, -2, "dec"},
};

// The operator code of each unit word, by slot.
const int32_t UnitWordCodes[ZR_UNIT_WORD_SLOTS] = {
    0, 36, 39, 38, 40, 42, 44, 45, 46, 41, 47, 48, 49, 37,
};

// A longer run of lower-case letters is refused before the lookup. The limit also sizes the word
// buffer in ScanUnitSuffix.
#define ZR_UNIT_WORD_MAX 15

// Each scanner case calls this with the exact number of bytes it matched, so the cursor moves only
// on a match.
int32_t Take(char **cursor, int32_t length, int32_t code) {
    *cursor += length;
    return code;
}

} // namespace

// Slot 0 is null. Slot n pairs with UnitWordCodes[n]: "cm" in slot 2 gives code 39, tocentimeters.
const char *UnitWordTable[ZR_UNIT_WORD_SLOTS] = {
    nullptr,   "in",      "cm", "mm",   "pct",   "pica",  "pixels",
    "pixelsx", "pixelsy", "pt", "size", "sizex", "sizey", "um",
};

// An out-of-range code gives 0, not the 999999 of row 0. So it ranks tighter than every operator
// with a positive precedence.
int32_t OperatorPriority(int32_t code) {
    return code >= 0 && code < OP_CODES ? OperatorTable[code].precedence : 0;
}

// A smaller number binds tighter. Example: multiply 20 (3) against add 1 (4) gives true.
bool OperatorBindsTighter(int32_t a, int32_t b) {
    return OperatorPriority(a) < OperatorPriority(b);
}

// An out-of-range code gives 0 operands.
int32_t OperatorOperandCount(int32_t code) {
    return code >= 0 && code < OP_CODES ? OperatorTable[code].count : 0;
}

// In bare variable mode, add becomes addcat. Code 0 and out-of-range codes give null.
const char *OperatorCommandName(int32_t code) {
    if (code == OP_ADD && IsBareVariableMode())
        return "addcat";
    return code > 0 && code < OP_CODES ? OperatorTable[code].command : nullptr;
}

// Only a run of lower-case letters qualifies. A run directly followed by an upper-case letter, or
// longer than 15 letters, is refused and the cursor stays put. A following digit does not stop it.
// Example: at "cm)" the run is 2 letters, slot 2 is found, and code 39 comes back with the cursor
// moved by 2.
int32_t ScanUnitSuffix(char **cursor) {
    if (!cursor || !*cursor || !ZR_IsAsciiLower(**cursor))
        return 0;
    const char *p = *cursor;
    size_t length = 0;
    while (ZR_IsAsciiLower(p[length]))
        length++;
    if (ZR_IsAsciiUpper(p[length]) || length > ZR_UNIT_WORD_MAX)
        return 0;
    // The dictionary in slot 0 belongs to the current store: the per-file
    // reset drops it once the table is registered.
    static bool registered;
    // The static flag registers the table once for the whole process, however many files are
    // compiled.
    if (!registered) {
        RegisterPerFileNameTable(const_cast<zrnametable>(UnitWordTable));
        registered = true;
    }
    char word[ZR_UNIT_WORD_MAX + 1];
    memcpy(word, p, length);
    word[length] = '\0';
    int64_t slot =
        ZR_NameTableLookup(const_cast<zrnametable>(UnitWordTable), ZR_UNIT_WORD_SLOTS, word);
    // Slot 0, or any result outside the table, means no unit, and the cursor does not move.
    if (slot <= 0 || slot >= ZR_UNIT_WORD_SLOTS)
        return 0;
    return Take(cursor, (int32_t)length, UnitWordCodes[slot]);
}

// In operand position, the same characters give the unary codes. Examples: "-" gives negate 21,
// "--" gives predecrement 54, "*" gives memgetbyte 16. "++" and "--" are checked before the single
// character.
int32_t ScanPrefixOperator(char **cursor) {
    if (!cursor || !*cursor)
        return 0;
    const char *p = *cursor;
    switch (p[0]) {
    case '!':
        return Take(cursor, 1, 14);
    case '#':
        return Take(cursor, 1, 17);
    case '$':
        return Take(cursor, 1, 31);
    case '%':
        return Take(cursor, 1, 18);
    case '&':
        return Take(cursor, 1, 43);
    case '(':
        return Take(cursor, 1, OP_PAREN);
    case '*':
        return Take(cursor, 1, 16);
    case '+':
        return p[1] == '+' ? Take(cursor, 2, 53) : Take(cursor, 1, 27);
    case '-':
        return p[1] == '-' ? Take(cursor, 2, 54) : Take(cursor, 1, 21);
    case '@':
        return Take(cursor, 1, OP_AT);
    default:
        return 0;
    }
}

// After '.': the member name's letters decide between a method call, the
// "length" member and a plain member read.
static int32_t ScanMember(char **cursor) {
    const char *p = *cursor;
    // A digit after '.' is a number's decimal point, so 0 comes back and nothing is consumed.
    if (ZR_IsAsciiDigit(p[1]))
        return 0;
    size_t letters = 0;
    while (ZR_IsAsciiLetter(p[1 + letters]))
        letters++;
    int32_t code = OP_MEMBER_READ;
    // A name directly followed by "(" is a method call. Otherwise, exactly six letters equal to
    // "length" give OP_MEMBER_ELE, the code "->" also yields. OR with 0x20 folds upper-case
    // letters to lower. Example: ".Length" gives OP_MEMBER_ELE. Only the '.' is consumed; the name
    // is left for the caller.
    if (p[1 + letters] == '(') {
        code = OP_METHOD_CALL;
    } else if (letters == 6) {
        static const char length[] = "length";
        bool same = true;
        for (size_t i = 0; i < 6; i++)
            if ((p[1 + i] | 0x20) != length[i])
                same = false;
        if (same)
            code = OP_MEMBER_ELE;
    }
    return Take(cursor, 1, code);
}

// After an operand, the same characters mean other codes than in ScanPrefixOperator: "*" gives
// multiply 20, "-" gives subtract 33, "(" gives a call.
int32_t ScanBinaryOperator(char **cursor) {
    if (!cursor || !*cursor)
        return 0;
    const char *p = *cursor;
    switch (p[0]) {
    case '!':
        // A lone "!" is no binary operator, so 0 comes back.
        return p[1] == '=' ? Take(cursor, 2, 22) : 0;
    case '$':
        return Take(cursor, 1, 32);
    case '%':
        return Take(cursor, 1, 19);
    case '&':
        return p[1] == '&' ? Take(cursor, 2, 13) : Take(cursor, 1, 2);
    case '(':
        return Take(cursor, 1, OP_CALL);
    case ')':
        return Take(cursor, 1, OP_CLOSE_PAREN);
    case '*':
        return Take(cursor, 1, 20);
    case '+':
        // The two-character forms are checked first, so "++" and "+=" are never read as "+".
        if (p[1] == '+')
            return Take(cursor, 2, 55);
        if (p[1] == '=')
            return Take(cursor, 2, 58);
        return Take(cursor, 1, OP_ADD);
    case '-':
        if (p[1] == '-')
            return Take(cursor, 2, 56);
        if (p[1] == '=')
            return Take(cursor, 2, 59);
        if (p[1] == '>')
            return Take(cursor, 2, OP_MEMBER_ELE);
        return Take(cursor, 1, 33);
    case '/':
        return Take(cursor, 1, 7);
    case ':':
        // ':' counts only when '(' follows it directly.
        return p[1] == '(' ? Take(cursor, 2, OP_LABEL_INDEX) : 0;
    case '<':
        if (p[1] == '<')
            return Take(cursor, 2, 29);
        // "<>" is another spelling of "!=" (22). Likewise "=>" and "=<" below are spellings of
        // ">=" and "<=".
        if (p[1] == '>')
            return Take(cursor, 2, 22);
        if (p[1] == '=')
            return Take(cursor, 2, 10);
        return Take(cursor, 1, 12);
    case '=':
        if (p[1] == '=')
            return Take(cursor, 2, 8);
        if (p[1] == '>')
            return Take(cursor, 2, 9);
        if (p[1] == '<')
            return Take(cursor, 2, 10);
        // A single '=' means assignment only after "==", "=>" and "=<" have been ruled out.
        return Take(cursor, 1, OP_ASSIGN);
    case '>':
        if (p[1] == '>')
            return Take(cursor, 2, 30);
        if (p[1] == '=')
            return Take(cursor, 2, 9);
        return Take(cursor, 1, 11);
    case '[':
        return Take(cursor, 1, OP_INDEX);
    case ']':
        return Take(cursor, 1, OP_CLOSE_INDEX);
    case '^':
        return Take(cursor, 1, 34);
    case '{':
        return Take(cursor, 1, OP_ATTRIBUTE);
    case '|':
        return p[1] == '|' ? Take(cursor, 2, 15) : Take(cursor, 1, 26);
    case '}':
        return Take(cursor, 1, OP_CLOSE_ATTRIBUTE);
    case '.':
        // ScanMember consumes just the dot. It may also return 0 for a decimal point.
        return ScanMember(cursor);
    default:
        return 0;
    }
}
