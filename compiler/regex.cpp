// The wrapper over PCRE2 (8-bit code units, no UTF: bytes match as bytes and
// only ASCII letters fold).
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "compiler/regex.h"

#include "compiler/diagnostics.h"
#include "runtime/zrruntime.h"

struct zrregex {
    pcre2_code *code;
};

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
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                     PCRE2_CASELESS, &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (code == nullptr) {
        return nullptr;
    }
    // Matched code finds the next place a match can start in time linear in
    // the distance to it; the interpreter's search for a first letter looks
    // for each of its cases to the end of the subject on every call, so a
    // rule with many matches took time quadratic in the text. Where the
    // machine code cannot be made, the interpreter serves.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    zrregex *re = static_cast<zrregex *>(ZR_MemAlloc(sizeof(zrregex)));
    if (re == nullptr) {
        pcre2_code_free(code);
        FatalOutOfMemory();
    }
    re->code = code;
    return re;
}

void RegexFree(zrregex *re) {
    if (re == nullptr) {
        return;
    }
    pcre2_code_free(re->code);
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

int RegexMatch(const zrregex *re, const char *subject, int64_t length, int64_t startOffset,
               int64_t *ovector, int pairCount) {
    for (int i = 0; i < 2 * pairCount; i++) {
        ovector[i] = -1;
    }
    if (re == nullptr || subject == nullptr || pairCount < 1 || length < 0 || startOffset < 0 ||
        startOffset > length) {
        return PCRE2_ERROR_NOMATCH;
    }
    pcre2_match_data *matchData = MatchDataFor(pairCount);
    int rc = pcre2_match(re->code, reinterpret_cast<PCRE2_SPTR>(subject),
                         static_cast<PCRE2_SIZE>(length), static_cast<PCRE2_SIZE>(startOffset), 0,
                         matchData, nullptr);
    if (rc < 0) {
        return rc;
    }
    const PCRE2_SIZE *pairs = pcre2_get_ovector_pointer(matchData);
    int setPairs = rc == 0 ? pairCount : rc;
    for (int i = 0; i < setPairs; i++) {
        if (pairs[2 * i] != PCRE2_UNSET) {
            ovector[2 * i] = static_cast<int64_t>(pairs[2 * i]);
            ovector[2 * i + 1] = static_cast<int64_t>(pairs[2 * i + 1]);
        }
    }
    return rc;
}
