// The wrapper over PCRE2 (8-bit code units, no UTF: bytes match as bytes and
// only ASCII letters fold).
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "compiler/regex.h"

#include <cstring>

#include "compiler/diagnostics.h"
#include "runtime/zrruntime.h"

struct zrregex {
    pcre2_code *code; // the pattern over a whole subject
    pcre2_code *cut;  // the same over a subject cut short (kRegexPartial)
    bool windowSafe;
};

// What one match may cost. The JIT stack grows from 32 KB to 4 MB (a string
// literal of many thousand characters needs more than the library's default
// 32 KB); where it still runs out the interpreter, bounded by the heap limit,
// takes over. The match limit (kRegexMatchLimit, some milliseconds of
// backtracking) and the depth limit stop runaway backtracking.
static const PCRE2_SIZE kJitStackStart = 32 * 1024;
static const PCRE2_SIZE kJitStackMax = 4 * 1024 * 1024;
static const uint32_t kDepthLimit = 1000000;
static const uint32_t kHeapLimitKiB = 64 * 1024;

// The library's blocks come from the private heap like every other block,
// so a pattern kept for the whole run goes with the heap at the end.
static void *PrivateAlloc(PCRE2_SIZE size, void *) {
    return ZR_MemAlloc(static_cast<uint64_t>(size));
}

static void PrivateFree(void *block, void *) {
    ZR_MemFree(block);
}

static pcre2_general_context *PrivateContext() {
    pcre2_general_context *general =
        pcre2_general_context_create(PrivateAlloc, PrivateFree, nullptr);
    if (general == nullptr) {
        FatalOutOfMemory();
    }
    return general;
}

zrregex *RegexCompile(const char *pattern) {
    if (pattern == nullptr) {
        return nullptr;
    }
    pcre2_general_context *general = PrivateContext();
    pcre2_compile_context *context = pcre2_compile_context_create(general);
    pcre2_general_context_free(general);
    if (context == nullptr) {
        FatalOutOfMemory();
    }
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    const uint32_t options = PCRE2_CASELESS | PCRE2_USE_OFFSET_LIMIT;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    PCRE2_SPTR text = reinterpret_cast<PCRE2_SPTR>(pattern);
    pcre2_code *code =
        pcre2_compile(text, PCRE2_ZERO_TERMINATED, options, &errorCode, &errorOffset, context);
    // Over a subject cut short, the end of the subject is no end of the
    // text: a multiline "^" after a line end there is at the start of a
    // line that goes on (the library fails it at the end of the subject
    // without asking for more), and a "$" outside multiline mode can hold
    // only at the end, where the library asks for more, not before a last
    // line end, which it would take as the end of the text.
    pcre2_code *cut = code == nullptr
                          ? nullptr
                          : pcre2_compile(text, PCRE2_ZERO_TERMINATED,
                                          options | PCRE2_ALT_CIRCUMFLEX | PCRE2_DOLLAR_ENDONLY,
                                          &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (code == nullptr || cut == nullptr) {
        pcre2_code_free(code);
        return nullptr;
    }
    // Matched code finds the next place a match can start in time linear in
    // the distance to it; the interpreter's search for a first letter looks
    // for each of its cases to the end of the subject on every call, so a
    // rule with many matches took time quadratic in the text. Where the
    // machine code cannot be made, the interpreter serves.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_jit_compile(cut, PCRE2_JIT_PARTIAL_HARD);
    zrregex *re = static_cast<zrregex *>(ZR_MemAlloc(sizeof(zrregex)));
    if (re == nullptr) {
        pcre2_code_free(code);
        pcre2_code_free(cut);
        FatalOutOfMemory();
    }
    re->code = code;
    re->cut = cut;
    // \G and the backtracking verbs depend on where a search starts, so a
    // pattern using them is never searched from a later offset than asked.
    // \Z also holds before a last line end, which the subject cut short
    // cannot tell from one inside the text.
    re->windowSafe = strstr(pattern, "\\G") == nullptr && strstr(pattern, "(*") == nullptr &&
                     strstr(pattern, "\\Z") == nullptr;
    return re;
}

void RegexFree(zrregex *re) {
    if (re == nullptr) {
        return;
    }
    pcre2_code_free(re->code);
    pcre2_code_free(re->cut);
    ZR_MemFree(re);
}

// One match block, kept for the pair count asked last (the compiler runs on
// one thread).
static pcre2_match_data *MatchDataFor(int pairCount) {
    static pcre2_match_data *s_data = nullptr;
    static int s_pairs = 0;
    if (s_data == nullptr || s_pairs != pairCount) {
        if (s_data != nullptr) {
            pcre2_match_data_free(s_data);
        }
        pcre2_general_context *general = PrivateContext();
        s_data = pcre2_match_data_create(static_cast<uint32_t>(pairCount), general);
        pcre2_general_context_free(general);
        if (s_data == nullptr) {
            s_pairs = 0;
            FatalOutOfMemory();
        }
        s_pairs = pairCount;
    }
    return s_data;
}

bool RegexWindowSafe(const zrregex *re) {
    return re != nullptr && re->windowSafe;
}

// The one match context, kept for the process. It comes from the C heap, not
// the private one, as it must outlive every heap of the run.
static pcre2_match_context *MatchContext() {
    static pcre2_match_context *s_context = nullptr;
    if (s_context == nullptr) {
        pcre2_match_context *context = pcre2_match_context_create(nullptr);
        pcre2_jit_stack *stack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
        if (context == nullptr || stack == nullptr) {
            FatalOutOfMemory();
        }
        pcre2_jit_stack_assign(context, nullptr, stack);
        pcre2_set_depth_limit(context, kDepthLimit);
        pcre2_set_heap_limit(context, kHeapLimitKiB);
        s_context = context;
    }
    return s_context;
}

int RegexMatch(const zrregex *re, const char *subject, int64_t length, int64_t startOffset,
               int64_t *ovector, int pairCount, uint32_t mode, uint32_t matchLimit) {
    for (int i = 0; i < 2 * pairCount; i++) {
        ovector[i] = -1;
    }
    if (re == nullptr || subject == nullptr || pairCount < 1 || length < 0 || startOffset < 0 ||
        startOffset > length) {
        return kRegexNoMatch;
    }
    pcre2_match_data *matchData = MatchDataFor(pairCount);
    const bool partial = (mode & kRegexPartial) != 0;
    const pcre2_code *code = partial ? re->cut : re->code;
    uint32_t options = partial ? PCRE2_PARTIAL_HARD : 0;
    // One start through the offset limit rather than PCRE2_ANCHORED, which
    // the machine code does not take.
    pcre2_match_context *context = MatchContext();
    pcre2_set_match_limit(
        context, matchLimit != 0 && matchLimit < kRegexMatchLimit ? matchLimit : kRegexMatchLimit);
    pcre2_set_offset_limit(
        context, (mode & kRegexAnchored) != 0 ? static_cast<PCRE2_SIZE>(startOffset) : PCRE2_UNSET);
    PCRE2_SPTR text = reinterpret_cast<PCRE2_SPTR>(subject);
    int rc = pcre2_match(code, text, static_cast<PCRE2_SIZE>(length),
                         static_cast<PCRE2_SIZE>(startOffset), options, matchData, context);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        // The machine code's stack has a fixed ceiling; the interpreter keeps
        // its frames on the heap, under the heap limit.
        rc = pcre2_match(code, text, static_cast<PCRE2_SIZE>(length),
                         static_cast<PCRE2_SIZE>(startOffset), options | PCRE2_NO_JIT, matchData,
                         context);
    }
    if (rc == PCRE2_ERROR_PARTIAL) {
        ovector[0] = static_cast<int64_t>(pcre2_get_startchar(matchData));
        ovector[1] = length;
        return kRegexNeedsMore;
    }
    if (rc == PCRE2_ERROR_NOMATCH) {
        return kRegexNoMatch;
    }
    if (rc == PCRE2_ERROR_MATCHLIMIT) {
        return kRegexTooLong;
    }
    if (rc < 0) {
        return kRegexFailed;
    }
    const PCRE2_SIZE *pairs = pcre2_get_ovector_pointer(matchData);
    if (partial && pairs[0] >= static_cast<PCRE2_SIZE>(length)) {
        // An attempt at the end of a subject cut short has seen none of the
        // text it stands before: whatever it found is open.
        ovector[0] = length;
        ovector[1] = length;
        return kRegexNeedsMore;
    }
    int setPairs = rc == 0 ? pairCount : rc;
    for (int i = 0; i < setPairs; i++) {
        if (pairs[2 * i] != PCRE2_UNSET) {
            ovector[2 * i] = static_cast<int64_t>(pairs[2 * i]);
            ovector[2 * i + 1] = static_cast<int64_t>(pairs[2 * i + 1]);
        }
    }
    return rc;
}
