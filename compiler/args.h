// Command-line expansion: wildcards, '@' response files, '!' exclusions.
#ifndef ZR_COMPILER_ARGS_H
#define ZR_COMPILER_ARGS_H

#include <cstdint>

struct zrarglist {
    uint32_t count;           // arguments collected
    uint64_t used;            // bytes of the buffer in use
    char *buffer;             // the arguments, each followed by a zero byte
    uint64_t bufferSize;      // bytes allocated
    uint32_t nesting;         // response files open now (self-inclusion guard)
    uint32_t responseFiles;   // response files read in all
    uint64_t responseBytes;   // bytes read from them in all
    struct zrargindex *index; // the arguments by name, the folders listed so far
};

// Expands all argc arguments (argv[0] included) and replaces argc and argv.
void ExpandArguments(int *argc, char ***argv);
void AddArgument(zrarglist *list, const char *text);
void AddArgumentLiteral(zrarglist *list, const char *text);
void ReadResponseFile(zrarglist *list, const char *name);
void RemoveMatchingArguments(zrarglist *list, const char *pattern);
// '*' any run, '?' one byte, letters without regard to case; costs about the
// text's length (times the length of a '?' piece over 64).
bool WildcardMatch(const char *pattern, const char *text);
[[noreturn]] void FatalArgumentError(const char *message);

// Turns response-file bytes in place into zero-separated tokens: ';'
// comments, separators, quotes and lower-casing outside quotes.
void TokenizeResponseText(char *text, uint64_t length);

#endif
