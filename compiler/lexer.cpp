// Operand tokens, blank and comment skipping, the text predicates, keyword
// lookup and bare-variable mode. Letters are ASCII only: bytes above 127
// are never part of a word and are never folded.
#include "compiler/lexer.h"

#include <cstring>

#include "compiler/compilestate.h"
#include "compiler/diagnostics.h"
#include "compiler/source.h"
#include "runtime/zrascii.h"
#include "runtime/zrruntime.h"

static char FoldLower(char c) {
    return ZR_IsAsciiUpper(c) ? (char)(c - 'A' + 'a') : c;
}

static void LowerInPlace(std::string &text) {
    for (char &c : text)
        c = FoldLower(c);
}

bool IsBareVariableMode(void) {
    if (g_State.atVarFlag == 0)
        return true;
    // The name as the splitter keeps it: its length is known, with no strlen
    // for each of the many calls per statement.
    const char *name = g_State.sourceName.c_str();
    size_t n = g_State.sourceName.size();
    // A name of three characters or fewer is compared whole.
    const char *tail = n > 3 ? name + n - 3 : name;
    return tail[0] == '.' && FoldLower(tail[1]) == 'j' && FoldLower(tail[2]) == 's';
}

bool IsAssignOperator(const char *text) {
    if (!text)
        return false;
    return text[0] == '=' || ((text[0] == '+' || text[0] == '-') && text[1] == '=');
}

static bool StartsNoCase(const char *text, const char *lowerWord) {
    for (; *lowerWord; text++, lowerWord++)
        if (FoldLower(*text) != *lowerWord)
            return false;
    return true;
}

bool IsControlWord(const char *text, size_t length) {
    if (!text)
        return false;
    switch (length) {
    case 2:
        return StartsNoCase(text, "if");
    case 3:
        return StartsNoCase(text, "for");
    case 5:
        return StartsNoCase(text, "while");
    default:
        return false;
    }
}

bool IsIdentifier(const char *text) {
    if (!text || !(ZR_IsAsciiLetter(*text) || *text == '_'))
        return false;
    for (text++; *text; text++)
        if (!ZR_IsAsciiWordChar(*text))
            return false;
    return true;
}

// Digits and points, a leading '-' allowed; *points gets the count of '.'.
static bool NumericShape(const char *text, int *points) {
    *points = 0;
    if (!text || !(ZR_IsAsciiDigit(*text) || *text == '.' || *text == '-'))
        return false;
    for (const char *p = text; *p; p++) {
        if (*p == '.')
            (*points)++;
        else if (p != text && !ZR_IsAsciiDigit(*p))
            return false;
    }
    return *points <= 1;
}

bool IsNumeric(const char *text) {
    int points;
    return NumericShape(text, &points);
}

bool IsFloatText(const char *text) {
    int points;
    return NumericShape(text, &points) && points == 1;
}

bool SkipBlanksAndComments(char **text, bool advance, bool lookahead) {
    if ((!advance && !lookahead) || !text || !*text)
        return false;
    char *p = *text;
    for (;;) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            p++;
        } else if (*p == ';' || (p[0] == '/' && p[1] == '/')) {
            while (*p && *p != '\r' && *p != '\n')
                *p++ = ' ';
        } else {
            break;
        }
    }
    bool skipped = p != *text;
    if (advance) {
        *text = p;
        return skipped;
    }
    // Looking ahead only: step to an assignment so the caller sees it next.
    if (IsAssignOperator(p)) {
        *text = p;
        return false;
    }
    return skipped;
}

// ---------------------------------------------------------------------------
// Tokens
// ---------------------------------------------------------------------------

static bool EndsLoneBrace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == '\0';
}

static bool EndsLoneSign(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';' || c == '\0';
}

// Step over a quoted text from its opening quote. An unterminated string
// takes the rest of the text.
static const char *ScanString(const char *p) {
    char quote = *p++;
    while (*p) {
        if (*p == quote)
            return p + 1;
        if (*p == '\\' && (p[1] == quote || p[1] == '\\'))
            p += 2;
        else
            p++;
    }
    return p;
}

// Where the digits of a number begin, behind its "0x" or its sign.
static size_t DigitsStart(const std::string &text, bool hex) {
    return hex ? 2 : text[0] == '-' ? 1 : 0;
}

// The digits before the exponent ("0x" numbers have none: their "e" is a
// digit).
static size_t MantissaDigits(const std::string &text, bool hex) {
    size_t count = 0;
    for (size_t i = DigitsStart(text, hex); i < text.size(); i++) {
        char c = text[i];
        if (!hex && (c == 'e' || c == 'E'))
            break;
        if (c != '.')
            count++;
    }
    return count;
}

// Hex zeros go while something follows them; front zeros go while a next
// character exists and is no '.'; a fraction loses its trailing zeros
// unless an exponent follows it. A number whose digits would all go keeps
// one zero: ".0" is written as "0.0" is, "0.", and "0e5" stays.
static void NormaliseNumber(std::string &text, bool hex, bool point, bool exponent) {
    bool digits = MantissaDigits(text, hex) > 0;
    if (hex) {
        size_t zeros = 0;
        while (2 + zeros + 1 < text.size() && text[2 + zeros] == '0')
            zeros++;
        text.erase(2, zeros);
    } else {
        size_t zeros = 0;
        while (zeros + 1 < text.size() && text[zeros] == '0' && text[zeros + 1] != '.')
            zeros++;
        text.erase(0, zeros);
    }
    if (point && !exponent) {
        size_t end = text.size();
        while (end > 0 && text[end - 1] == '0')
            end--;
        text.erase(end);
    }
    if (digits && MantissaDigits(text, hex) == 0)
        text.insert(DigitsStart(text, hex), 1, '0');
}

zrtoken GetToken(char **cursor, uint8_t *controlWord) {
    uint8_t ignored;
    if (!controlWord)
        controlWord = &ignored;
    *controlWord = 0;
    zrtoken token;
    token.kind = TOKEN_STRING;
    if (!cursor || !*cursor)
        return token;

    const char *start = *cursor;
    const char *q = start;
    uint32_t kind;
    bool number = false, hex = false, point = false, exponent = false;

    if (*q == '"' || *q == '\'') {
        q = ScanString(q);
        kind = TOKEN_STRING;
    } else {
        if ((*q == '{' || *q == '}') && EndsLoneBrace(q[1])) {
            q++;
        } else if ((*q == '*' || *q == '/' || *q == '+' || *q == '-') &&
                   (EndsLoneSign(q[1]) || q[1] == ']')) {
            q++;
        } else if (*q == '-' && (ZR_IsAsciiDigit(q[1]) || q[1] == '.')) {
            q++;
            number = true;
        } else if (ZR_IsAsciiDigit(*q) || *q == '.') {
            number = true;
            if (q[0] == '0' && q[1] == 'x') {
                q += 2;
                hex = true;
            }
        }
        kind = number ? TOKEN_NUMBER : TOKEN_WORD;
        bool bare = IsBareVariableMode();

        for (;;) {
            char c = *q;
            if (c == '\0')
                break;
            if (c == '(') {
                *controlWord = IsControlWord(start, (size_t)(q - start));
                if (!*controlWord)
                    kind = TOKEN_CALL;
                break;
            }
            if (c == ':') {
                kind = TOKEN_CALL;
                number = false;
                if (q[1] == '(')
                    break; // the ":(" operator follows
            }
            if (number) {
                if ((c == 'e' || c == 'E') &&
                    (ZR_IsAsciiDigit(q[1]) || (q[1] == '-' && ZR_IsAsciiDigit(q[2])))) {
                    q += q[1] == '-' ? 2 : 1;
                    exponent = true;
                    continue;
                }
                if (ZR_IsAsciiDigit(c) ||
                    (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))) {
                    q++;
                    continue;
                }
                if (c == '.' && !point) {
                    point = true;
                    q++;
                    continue;
                }
                if (ZR_IsAsciiLower(c)) {
                    char *probe = const_cast<char *>(q);
                    if (ScanUnitSuffix(&probe) != 0)
                        break; // "5cm": the unit is read as an operator
                    number = hex = point = false;
                }
            } else if ((c == '+' || c == '-') && EndsLoneSign(q[1])) {
                q++; // "a+ b": a sign before a blank belongs to the word
                continue;
            }
            if (ZR_IsAsciiLetter(c) || ZR_IsAsciiDigit(c) || c == '\\' || c == '_' || c == '.' ||
                c == ':') {
                if (c == '.' && bare)
                    break;
                number = hex = point = false;
                q++;
                continue;
            }
            break;
        }
    }

    if (q == start)
        return token;
    token.text.assign(start, (size_t)(q - start));
    token.hasText = true;
    token.kind = kind;
    *cursor = const_cast<char *>(q);
    if (kind == TOKEN_STRING)
        return token;
    if (number)
        NormaliseNumber(token.text, hex, point, exponent);
    else
        LowerInPlace(token.text);
    return token;
}

// ---------------------------------------------------------------------------
// Keywords
// ---------------------------------------------------------------------------

#define ZR_KEYWORD_MAX 32

// Looks up word with its first `from` replaced by `to`; copies the rewrite
// back only when it names a command.
static zrcommand LookupRewritten(std::string &word, const char *from, const char *to) {
    size_t at = word.find(from);
    if (at == std::string::npos)
        return 0;
    std::string rewritten = word;
    rewritten.replace(at, strlen(from), to);
    zrcommand number = LookupCommandSpelling(rewritten);
    if (number)
        word = rewritten;
    return number;
}

zrcommand LookupCommandSpelling(std::string &word) {
    if (word.size() > ZR_KEYWORD_MAX)
        return 0;
    // Both spellings rewritten hold a 'c': most words need no search for them.
    if (memchr(word.data(), 'c', word.size()) != nullptr) {
        if (zrcommand number = LookupRewritten(word, "centre", "center"))
            return number;
        if (zrcommand number = LookupRewritten(word, "colour", "color"))
            return number;
    }
    return LookupCommand(word.c_str());
}

// word == text, without the library's out-of-line compare.
template <size_t N> static bool WordIs(const std::string &word, const char (&text)[N]) {
    return word.size() == N - 1 && memcmp(word.data(), text, N - 1) == 0;
}

zrcommand LookupKeyword(std::string &word, uint8_t atStatementStart) {
    if (word.size() > ZR_KEYWORD_MAX)
        return 0;
    LowerInPlace(word);
    if (atStatementStart && WordIs(word, "var"))
        return LookupCommand("local");
    if (WordIs(word, "endloop") || WordIs(word, "next")) {
        if (g_State.loopDepth <= 0)
            ReportFatal("endloop without beginloop", nullptr);
        if (g_State.loopStack[g_State.loopDepth].isWhile)
            word = "endwhile";
    }
    return LookupCommandSpelling(word);
}

zrcommand LookupEleCommand(const std::string &text) {
    std::string word = "ele_" + text;
    return LookupKeyword(word, 0);
}

zrcommand LookupVarCommand(std::string &text) {
    text = ResolveLoopName(text);
    std::string word = "var_" + text;
    return LookupKeyword(word, 0);
}
