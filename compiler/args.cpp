// Command-line expansion: wildcards, '@' response files, '!' exclusions.
#include "compiler/args.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/diagnostics.h"
#include "platform/crt.h"
#include "runtime/zrruntime.h"

static const uint64_t kArgumentBufferStep = 8192;
static const uint32_t kMaxResponseNesting = 32;
// Bounds on what one command line can expand to, far past any real run.
static const uint32_t kMaxResponseFiles = 10000;
static const uint64_t kMaxResponseBytes = 64ull * 1024 * 1024;
static const uint32_t kMaxArguments = 1000000;

static int LowerByte(char c) {
    return tolower(static_cast<unsigned char>(c));
}

void FatalArgumentError(const char *message) {
    puts("");
    puts(message);
    fflush(stdout);
    exit(1);
}

bool WildcardMatch(const char *pattern, const char *text) {
    if (pattern == nullptr) {
        pattern = "";
    }
    if (text == nullptr) {
        text = "";
    }
    // Greedy, going back only to the last '*': what an earlier '*' took
    // can never matter once a later one has matched, so the work is at most
    // the pattern's length times the text's, however many '*' there are.
    const char *star = nullptr;   // just after the last '*' met
    const char *resume = nullptr; // where the text goes on when that '*' takes one more
    while (*text != '\0') {
        if (*pattern == '*') {
            star = ++pattern;
            resume = text;
        } else if (*pattern != '\0' &&
                   (*pattern == '?' || LowerByte(*pattern) == LowerByte(*text))) {
            pattern++;
            text++;
        } else if (star != nullptr) {
            pattern = star;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') {
        pattern++;
    }
    return *pattern == '\0';
}

void AddArgumentLiteral(zrarglist *list, const char *text) {
    if (text[0] == '@') {
        ReadResponseFile(list, text + 1);
        return;
    }
    if (list->count >= kMaxArguments) {
        FatalArgumentError("TOO MANY ARGUMENTS!");
    }
    uint64_t n = strlen(text) + 1;
    if (list->used + n >= list->bufferSize) {
        uint64_t size = list->bufferSize + kArgumentBufferStep;
        while (list->used + n >= size) {
            size *= 2;
        }
        char *grown = static_cast<char *>(ZR_MemRealloc(list->buffer, size));
        if (grown == nullptr) {
            FatalOutOfMemory();
        }
        list->buffer = grown;
        list->bufferSize = size;
    }
    memcpy(list->buffer + list->used, text, n);
    list->used += n;
    list->count++;
}

void RemoveMatchingArguments(zrarglist *list, const char *pattern) {
    // One pass: the arguments kept move down over the ones removed.
    uint64_t read = 0;
    uint64_t write = 0;
    uint32_t index = 0;
    while (read < list->used) {
        char *argument = list->buffer + read;
        uint64_t n = strlen(argument) + 1;
        // Position 0 is the program path, which the driver skips unseen.
        if (index > 0 && WildcardMatch(pattern, argument)) {
            list->count--;
        } else {
            if (write != read) {
                memmove(list->buffer + write, argument, n);
            }
            write += n;
        }
        read += n;
        index++;
    }
    list->used = write;
}

void AddArgument(zrarglist *list, const char *text) {
    bool exclusion = text[0] == '!';
    if (exclusion) {
        text++;
    }
    bool wildcards = ZR_StrChr(text, '?') != nullptr || ZR_StrChr(text, '*') != nullptr;
    if (exclusion) {
        RemoveMatchingArguments(list, text);
        return;
    }
    if (!wildcards) {
        AddArgumentLiteral(list, text);
        return;
    }
    const char *separator = ZR_StrRChr(text, '\\');
    if (separator == nullptr) {
        separator = ZR_StrRChr(text, '/');
    }
    if (separator == nullptr) {
        separator = ZR_StrRChr(text, ':');
    }
    size_t directoryLength = separator == nullptr ? 0 : static_cast<size_t>(separator - text) + 1;
    std::string path(text, directoryLength);

    _finddata_t entry;
    intptr_t handle = _findfirst(text, &entry);
    if (handle == -1) {
        return;
    }
    do {
        if ((entry.attrib & _A_SUBDIR) != 0) {
            continue;
        }
        bool hasLower = false;
        for (const char *c = entry.name; *c != '\0'; c++) {
            if (islower(static_cast<unsigned char>(*c))) {
                hasLower = true;
                break;
            }
        }
        path.resize(directoryLength);
        for (const char *c = entry.name; *c != '\0'; c++) {
            path.push_back(hasLower ? *c : static_cast<char>(LowerByte(*c)));
        }
        AddArgumentLiteral(list, path.c_str());
    } while (_findnext(handle, &entry) == 0);
    _findclose(handle);
}

void TokenizeResponseText(char *text, uint64_t length) {
    bool quoting = false;
    for (uint64_t i = 0; i < length; i++) {
        if (text[i] == ';') {
            while (i < length && text[i] != '\r' && text[i] != '\n') {
                text[i++] = '\0';
            }
            if (i == length) {
                break;
            }
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c > 127) {
            text[i] = '\0';
        } else if (c == '"') {
            text[i] = '\0';
            quoting = !quoting;
        } else if (!quoting) {
            if (c == ' ') {
                text[i] = '\0';
            } else if (c >= 'A' && c <= 'Z') {
                text[i] = static_cast<char>(c - 'A' + 'a');
            }
        }
    }
}

void ReadResponseFile(zrarglist *list, const char *name) {
    // A file that names itself would otherwise recurse without end; files
    // that each name the next several times would multiply their reads.
    if (list->nesting >= kMaxResponseNesting) {
        FatalArgumentError("TOO MANY NESTED '@' FILES!");
    }
    if (list->responseFiles >= kMaxResponseFiles) {
        FatalArgumentError("TOO MANY '@' FILES!");
    }
    list->responseFiles++;
    FILE *file = PlatformFopen(name, "rb");
    if (file == nullptr) {
        FatalArgumentError("CANNOT FIND '@' FILE!");
    }
    uint64_t length = 0;
    uint64_t capacity = 4096;
    char *text = static_cast<char *>(ZR_MemAlloc(capacity));
    if (text == nullptr) {
        fclose(file);
        FatalOutOfMemory();
    }
    for (;;) {
        if (capacity - length < 2) {
            char *grown = static_cast<char *>(ZR_MemRealloc(text, capacity * 2));
            if (grown == nullptr) {
                ZR_MemFree(text);
                fclose(file);
                FatalOutOfMemory();
            }
            text = grown;
            capacity *= 2;
        }
        size_t got = fread(text + length, 1, capacity - length - 1, file);
        if (got == 0) {
            break;
        }
        length += got;
        if (list->responseBytes + length > kMaxResponseBytes) {
            ZR_MemFree(text);
            fclose(file);
            FatalArgumentError("'@' FILES TOO LARGE!");
        }
    }
    list->responseBytes += length;
    fclose(file);
    text[length] = '\0';

    TokenizeResponseText(text, length);
    list->nesting++;
    for (uint64_t i = 0; i < length; i++) {
        if (text[i] != '\0') {
            AddArgument(list, text + i);
            i += strlen(text + i);
        }
    }
    list->nesting--;
    ZR_MemFree(text);
}

void ExpandArguments(int *argc, char ***argv) {
    zrarglist list;
    list.count = 0;
    list.used = 0;
    list.bufferSize = kArgumentBufferStep;
    list.nesting = 0;
    list.responseFiles = 0;
    list.responseBytes = 0;
    list.buffer = static_cast<char *>(ZR_MemAlloc(list.bufferSize));
    if (list.buffer == nullptr) {
        FatalOutOfMemory();
    }
    for (int i = 0; i < *argc; i++) {
        AddArgument(&list, (*argv)[i]);
    }
    if (list.used > 0) {
        char *shrunk = static_cast<char *>(ZR_MemRealloc(list.buffer, list.used));
        if (shrunk != nullptr) {
            list.buffer = shrunk;
        }
    }
    uint32_t slots = list.count < 32 ? 32 : list.count;
    char **vector =
        static_cast<char **>(ZR_MemAlloc(static_cast<uint64_t>(slots) * sizeof(char *)));
    if (vector == nullptr) {
        FatalOutOfMemory();
    }
    char *cursor = list.buffer;
    for (uint32_t i = 0; i < list.count; i++) {
        vector[i] = cursor;
        cursor += strlen(cursor) + 1;
    }
    *argc = static_cast<int>(list.count);
    *argv = vector;
}
