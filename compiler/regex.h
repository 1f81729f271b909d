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

// Results of RegexMatch other than a match.
const int kRegexNoMatch = -1;
// Only with kRegexPartial: an attempt reached the end of the subject and
// more text could decide it; ovector[0] holds where that attempt started.
const int kRegexNeedsMore = -2;
// A limit of the match tripped (depth, memory) or the library failed: the
// subject was not searched to the end, so this is no "no match".
const int kRegexFailed = -3;
// The backtracking limit of the call tripped: the same, but a larger limit
// may serve.
const int kRegexTooLong = -4;

// The largest backtracking limit of one call.
const uint32_t kRegexMatchLimit = 1000000;

// Modes of RegexMatch.
// The subject ends at length only for now: an attempt that needs the text
// behind it, or that starts at length, gives kRegexNeedsMore, so a complete
// match or "no match" is the same as over the whole text. The pattern runs
// so that the end of the subject is no end of the text: a multiline "^"
// holds after a line end there, and "$" outside multiline mode does not
// hold before one. (\Z still does: such a pattern is not window-safe.)
const uint32_t kRegexPartial = 1;
// Only an attempt at startOffset itself.
const uint32_t kRegexAnchored = 2;

// Matches subject[0..length) from startOffset. ovector receives pairs
// (start, end) for up to pairCount groups; an unset group holds -1, -1.
// Returns the highest set group + 1, 0 when more groups were set than pairs,
// or one of the negative results above. A null pattern never matches.
// matchLimit, when not 0, lowers the backtracking limit of this call.
int RegexMatch(const zrregex *re, const char *subject, int64_t length, int64_t startOffset,
               int64_t *ovector, int pairCount, uint32_t mode = 0, uint32_t matchLimit = 0);

// True when the pattern may be searched from a later offset than the rule's
// scan stands at and over a subject cut short (RegexMatch gives the same
// matches): it uses neither \G nor a backtracking verb, whose outcome depends
// on where a search starts, nor \Z.
bool RegexWindowSafe(const zrregex *re);

#endif
