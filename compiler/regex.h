// The one wrapper over the regular-expression library: caseless, LF
// newlines, byte matching; results as start/end pairs.
#ifndef ZR_COMPILER_REGEX_H
#define ZR_COMPILER_REGEX_H

#include <cstdint>

struct zrregex;

// Null when the pattern does not compile (no message).
zrregex *RegexCompile(const char *pattern);
// Frees what RegexCompile made; null is allowed.
void RegexFree(zrregex *re);

// Matches subject[0..length) from startOffset. ovector receives pairs
// (start, end) for up to pairCount groups; an unset group holds -1, -1.
// Returns the highest set group + 1, 0 when more groups were set than pairs,
// or a negative number for no match (also for limit errors).
int RegexMatch(const zrregex *re, const char *subject, int64_t length, int64_t startOffset,
               int64_t *ovector, int pairCount);

#endif
