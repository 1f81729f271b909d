// The statement splitter: cuts the source buffer into statement texts.
#include <cstring>
#include <string>

#include "compiler/compilestate.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "compiler/source.h"
#include "runtime/zrruntime.h"

void SetCurrentSourceName(const char *name) {
    g_State.sourceName = name != nullptr ? name : "";
}

const char *CurrentSourceName(void) {
    return g_State.sourceName.c_str();
}

static const char kMergeMarker[] = "; MERGE SCRIPT";
static const size_t kMergeMarkerLength = 14;

static char *SkipLineSpace(char *p, int32_t *lineCounter) {
    while (*p == '\r' || *p == '\n' || *p == ' ' || *p == '\t') {
        if (*p == '\n') {
            (*lineCounter)++;
        }
        p++;
    }
    return p;
}

static bool IsLineBreakOrEnd(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

// A quote must close in the file it opened in: left open, it would make the
// rest of the text, merged files included, one string. The report names the
// line of the opening quote and the file it is in.
[[noreturn]] static void RefuseOpenQuote(int32_t openingLine) {
    g_State.statementLine = openingLine;
    ReportFatal("Unclosed Quote", CurrentSourceName());
}

// Bytes that end a plain run outside quotes: each needs a look of its own.
struct zrsplitterbytes {
    bool special[256];
};

static constexpr zrsplitterbytes kSplitterBytes = [] {
    zrsplitterbytes table{};
    for (char c : {'\0', '"', '\'', '[', '{', '/', ';', '(', ')', '\r', '\n'})
        table.special[static_cast<unsigned char>(c)] = true;
    return table;
}();

static inline bool IsSplitterSpecial(char c) {
    return kSplitterBytes.special[static_cast<unsigned char>(c)];
}

// Bytes that end a plain run inside a string quoted with quote.
static bool IsQuotedSpecial(char c, char quote) {
    return c == quote || c == '\n' || c == '\\' || c == '\0';
}

// Grows geometrically, so a statement of any length costs time linear in its
// size; kept from one statement to the next, so that most need no growing at
// all.
static std::string &SplitterText(void) {
    thread_local std::string out;
    return out;
}

// Cuts the next statement from *position into out; false at the end of the
// buffer. One pass that both measures and copies: the text grows by the
// rewrites of "[]"/"{}" and by the backslashes doubled inside strings.
static bool SplitNext(char **position, int32_t *firstLine, int32_t *lineCounter, std::string &out) {
    char *start = *position;
    for (;;) {
        start = SkipLineSpace(start, lineCounter);
        *firstLine = *lineCounter;
        out.clear();

        char quote = 0;
        int32_t quoteLine = 0; // where the open quote began
        int32_t depth = 0;
        char *p = start;
        char *end = nullptr;    // where the statement text stops
        char *resume = nullptr; // where the search for the next one begins
        while (end == nullptr) {
            char c = *p;
            if (c == '\0') {
                if (quote != 0) {
                    RefuseOpenQuote(quoteLine);
                }
                end = p;
                resume = p;
                break;
            }
            if (quote != 0) {
                // A merged file's marker line ends the file the quote is in.
                if (p[-1] == '\n' && strncmp(p, kMergeMarker, kMergeMarkerLength) == 0) {
                    RefuseOpenQuote(quoteLine);
                }
                if (!IsQuotedSpecial(c, quote)) {
                    // A run of plain bytes goes over in one piece; none of
                    // them is a line break, so no marker can start inside.
                    char *run = p + 1;
                    while (!IsQuotedSpecial(*run, quote))
                        run++;
                    out.append(p, static_cast<size_t>(run - p));
                    p = run;
                    continue;
                }
                out.push_back(c);
                if (c == quote) {
                    quote = 0;
                    p++;
                } else if (c == '\n') {
                    (*lineCounter)++;
                    p++;
                } else if (c == '\\') {
                    char next = p[1];
                    if (next == '\\' || next == quote) {
                        out.push_back(next);
                        p += 2;
                    } else {
                        // Doubled here, turned back into one by the writer.
                        out.push_back('\\');
                        if (next == '\0') {
                            p++;
                        } else {
                            if (next == '\n') {
                                (*lineCounter)++;
                            }
                            out.push_back(next);
                            p += 2;
                        }
                    }
                } else {
                    p++;
                }
                continue;
            }
            if (!IsSplitterSpecial(c)) {
                char *run = p + 1;
                while (!IsSplitterSpecial(*run))
                    run++;
                out.append(p, static_cast<size_t>(run - p));
                p = run;
                continue;
            }
            if (c == '"' || c == '\'') {
                quote = c;
                quoteLine = *lineCounter;
                out.push_back(c);
                p++;
                continue;
            }
            if ((c == '[' && p[1] == ']') || (c == '{' && p[1] == '}')) {
                out.append("array()", 7);
                p += 2;
                continue;
            }
            bool comment =
                (c == '/' && p[1] == '/') || (c == ';' && (depth == 0 || !IsBareVariableMode()));
            if (comment) {
                char *commentEnd = p;
                while (!IsLineBreakOrEnd(*commentEnd)) {
                    commentEnd++;
                }
                if (strncmp(p, kMergeMarker, kMergeMarkerLength) == 0) {
                    SetCurrentSourceName(std::string(p + kMergeMarkerLength, commentEnd).c_str());
                    *lineCounter = 0;
                }
                memset(p, ' ', static_cast<size_t>(commentEnd - p));
                if (depth < 1) {
                    end = p;
                    resume = commentEnd;
                    break;
                }
                // Inside parentheses the blanks stay and the line joins the next.
                continue;
            }
            if (c == '(') {
                depth++;
            } else if (c == ')') {
                depth--;
            } else if (c == '\r' || c == '\n') {
                if (depth < 1) {
                    end = p;
                    resume = p;
                    break;
                }
                if (c == '\n') {
                    (*lineCounter)++;
                }
            }
            out.push_back(c);
            p++;
        }

        char *next = SkipLineSpace(resume, lineCounter);
        *end = '\0';
        if (out.empty()) {
            if (*next == '\0') {
                *position = next;
                return false;
            }
            start = next;
            continue;
        }
        *position = next;
        return true;
    }
}

char *GetNextStatement(char **position, int32_t *firstLine, int32_t *lineCounter) {
    std::string &out = SplitterText();
    if (!SplitNext(position, firstLine, lineCounter, out))
        return nullptr;
    size_t length = out.size();
    char *statement = static_cast<char *>(ZR_MemAlloc(static_cast<uint64_t>(length) + 16));
    if (statement == nullptr) {
        FatalOutOfMemory();
    }
    memcpy(statement, out.data(), length);
    // The room of an unusually long statement is not kept.
    if (out.capacity() > (size_t(1) << 20)) {
        std::string().swap(out);
    }
    return statement;
}

char *GetNextStatementShared(char **position, int32_t *firstLine, int32_t *lineCounter) {
    std::string &out = SplitterText();
    // The room of an unusually long statement is not kept; the text handed
    // out last is no longer in use once the next one is asked for.
    if (out.capacity() > (size_t(1) << 20)) {
        std::string().swap(out);
    }
    if (!SplitNext(position, firstLine, lineCounter, out))
        return nullptr;
    // Zero bytes behind the text, as a fresh block of GetNextStatement has:
    // the statement compiler may look a few bytes past the end.
    out.append(16, '\0');
    return &out[0];
}
