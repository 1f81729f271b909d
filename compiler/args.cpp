// Command-line expansion: wildcards, '@' response files, '!' exclusions.
#include "compiler/args.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/source.h"
#include "platform/crt.h"
#include "runtime/zrruntime.h"

static const uint64_t kArgumentBufferStep = 8192;
static const uint32_t kMaxResponseNesting = 32;
// Bounds on what one command line can expand to, far past any real run.
static const uint32_t kMaxResponseFiles = 10000;
static const uint64_t kMaxResponseBytes = 64ull * 1024 * 1024;
static const uint32_t kMaxArguments = 1000000;
// Work that '!' exclusions may do in all (a unit about one byte compared),
// what wildcards may list in all (a unit one folder entry read) and the
// names their patterns may try in all: each under a second of work. A
// folder's entries are read once a run (the layer keeps its listing); a
// pattern costs kListingCost besides, an entry it hands back
// kListedMatchCost more, and it tries every name of its folder in memory.
static const uint64_t kMaxExclusionWork = 1ull << 28;
static const uint64_t kMatchCost = 4; // a name tried, besides its bytes
static const uint64_t kMaxListedEntries = 2000000;
static const uint64_t kListingCost = 64;
static const uint64_t kListedMatchCost = 4;
static const uint64_t kMaxNamesTried = 1ull << 25;

static int LowerByte(char c) {
    return tolower(static_cast<unsigned char>(c));
}

void FatalArgumentError(const char *message) {
    puts("");
    puts(message);
    fflush(stdout);
    exit(1);
}

// ---------------------------------------------------------------------------
// Wildcard patterns
// ---------------------------------------------------------------------------

namespace {

// One piece of a pattern between its stars, letters folded; '?' stands for
// any byte.
struct zrpiece {
    std::string text;
    bool anyByte;                // holds a '?'
    std::vector<size_t> failure; // without '?': the KMP table
    size_t words;                // with '?': the 64-bit words of one state
    std::vector<uint64_t> masks; // with '?': per byte, the places it fits
};

// A pattern made ready for many texts: the piece before the first star, the
// ones between stars and the one after the last. A piece between stars is
// taken where it first fits, which leaves the most text to the pieces after
// it, so one pass over the text decides; the work is about the text's
// length (times the words of a piece holding a '?').
struct zrwildcard {
    bool star;
    std::vector<zrpiece> pieces;
    size_t fixed; // bytes the pieces take in all
};

// LowerByte as a table: it is asked for every byte compared.
struct zrfoldtable {
    unsigned char lower[256];
    zrfoldtable() {
        for (int c = 0; c < 256; c++) {
            lower[c] = static_cast<unsigned char>(LowerByte(static_cast<char>(c)));
        }
    }
};

unsigned char FoldByte(unsigned char c) {
    static const zrfoldtable table;
    return table.lower[c];
}

bool PieceFits(const zrpiece &piece, const unsigned char *text, uint64_t *work) {
    for (size_t i = 0; i < piece.text.size(); i++) {
        unsigned char p = static_cast<unsigned char>(piece.text[i]);
        if (p != '?' && p != FoldByte(text[i])) {
            *work += i + 1;
            return false;
        }
    }
    *work += piece.text.size();
    return true;
}

// The first place in [from, to) where the piece fits whole, or SIZE_MAX.
size_t FindPiece(const zrpiece &piece, const unsigned char *text, size_t from, size_t to,
                 uint64_t *work) {
    size_t m = piece.text.size();
    if (m == 0) {
        return from;
    }
    if (to - from < m) {
        return SIZE_MAX;
    }
    if (!piece.anyByte) {
        size_t matched = 0;
        for (size_t j = from; j < to; j++) {
            unsigned char c = FoldByte(text[j]);
            while (matched > 0 && static_cast<unsigned char>(piece.text[matched]) != c) {
                matched = piece.failure[matched - 1];
            }
            if (static_cast<unsigned char>(piece.text[matched]) == c) {
                matched++;
            }
            if (matched == m) {
                *work += j + 1 - from;
                return j + 1 - m;
            }
        }
        *work += to - from;
        return SIZE_MAX;
    }
    // Bit i of the state: the piece's first i + 1 bytes fit just before here.
    std::vector<uint64_t> state(piece.words, 0);
    uint64_t top = 1ull << ((m - 1) % 64);
    for (size_t j = from; j < to; j++) {
        const uint64_t *mask = &piece.masks[static_cast<size_t>(text[j]) * piece.words];
        uint64_t carry = 1;
        for (size_t w = 0; w < piece.words; w++) {
            uint64_t next = state[w] >> 63;
            state[w] = ((state[w] << 1) | carry) & mask[w];
            carry = next;
        }
        if ((state[piece.words - 1] & top) != 0) {
            *work += (j + 1 - from) * piece.words;
            return j + 1 - m;
        }
    }
    *work += (to - from) * piece.words;
    return SIZE_MAX;
}

void PreparePiece(zrpiece *piece) {
    size_t m = piece->text.size();
    piece->anyByte = piece->text.find('?') != std::string::npos;
    piece->words = 0;
    if (!piece->anyByte) {
        piece->failure.assign(m, 0);
        size_t k = 0;
        for (size_t i = 1; i < m; i++) {
            while (k > 0 && piece->text[i] != piece->text[k]) {
                k = piece->failure[k - 1];
            }
            if (piece->text[i] == piece->text[k]) {
                k++;
            }
            piece->failure[i] = k;
        }
        return;
    }
    piece->words = (m + 63) / 64;
    piece->masks.assign(256 * piece->words, 0);
    for (int c = 0; c < 256; c++) {
        unsigned char folded = FoldByte(static_cast<unsigned char>(c));
        uint64_t *mask = &piece->masks[static_cast<size_t>(c) * piece->words];
        for (size_t i = 0; i < m; i++) {
            unsigned char p = static_cast<unsigned char>(piece->text[i]);
            if (p == '?' || p == folded) {
                mask[i / 64] |= 1ull << (i % 64);
            }
        }
    }
}

void PrepareWildcard(const char *pattern, zrwildcard *wildcard) {
    wildcard->star = false;
    wildcard->pieces.assign(1, zrpiece());
    wildcard->fixed = 0;
    for (const char *p = pattern; *p != '\0'; p++) {
        if (*p == '*') {
            wildcard->star = true;
            wildcard->pieces.emplace_back();
        } else {
            wildcard->pieces.back().text.push_back(
                static_cast<char>(FoldByte(static_cast<unsigned char>(*p))));
            wildcard->fixed++;
        }
    }
    for (zrpiece &piece : wildcard->pieces) {
        PreparePiece(&piece);
    }
}

bool MatchWildcard(const zrwildcard &wildcard, const char *name, size_t n, uint64_t *work) {
    const unsigned char *text = reinterpret_cast<const unsigned char *>(name);
    *work += kMatchCost;
    if (n < wildcard.fixed || (!wildcard.star && n != wildcard.fixed)) {
        return false;
    }
    const zrpiece &first = wildcard.pieces.front();
    if (!PieceFits(first, text, work)) {
        return false;
    }
    if (!wildcard.star) {
        return true;
    }
    const zrpiece &last = wildcard.pieces.back();
    size_t limit = n - last.text.size();
    if (!PieceFits(last, text + limit, work)) {
        return false;
    }
    size_t at = first.text.size();
    for (size_t i = 1; i + 1 < wildcard.pieces.size(); i++) {
        const zrpiece &piece = wildcard.pieces[i];
        size_t found = FindPiece(piece, text, at, limit, work);
        if (found == SIZE_MAX) {
            return false;
        }
        at = found + piece.text.size();
    }
    return true;
}

std::string FoldedName(const char *text, size_t n) {
    std::string folded(text, n);
    for (char &c : folded) {
        c = static_cast<char>(FoldByte(static_cast<unsigned char>(c)));
    }
    return folded;
}

} // namespace

bool WildcardMatch(const char *pattern, const char *text) {
    if (pattern == nullptr) {
        pattern = "";
    }
    if (text == nullptr) {
        text = "";
    }
    zrwildcard wildcard;
    PrepareWildcard(pattern, &wildcard);
    uint64_t work = 0;
    return MatchWildcard(wildcard, text, strlen(text), &work);
}

// ---------------------------------------------------------------------------
// The argument list
// ---------------------------------------------------------------------------

// Where each argument stands in the buffer (the ones an exclusion took out
// stay until they are swept away), and the arguments by their folded text,
// so that an exclusion without wildcards finds its name without a walk.
struct zrargentry {
    uint64_t offset;
    uint64_t length;
    bool removed;
};

struct zrargindex {
    std::vector<zrargentry> entries;
    uint64_t removed = 0;
    std::unordered_map<std::string, std::vector<uint32_t>> byName;
    // What listing each folder (as written) reads, learnt once.
    std::unordered_map<std::string, uint64_t> folderEntries;
    uint64_t listed = 0;
    uint64_t namesTried = 0;
    uint64_t exclusionWork = 0;
};

static zrargindex *IndexOf(zrarglist *list) {
    if (list->index == nullptr) {
        list->index = new zrargindex();
    }
    return list->index;
}

// Moves the arguments kept down over the ones taken out, in one pass.
static void SweepRemoved(zrarglist *list) {
    zrargindex *index = IndexOf(list);
    uint64_t write = 0;
    size_t kept = 0;
    for (size_t i = 0; i < index->entries.size(); i++) {
        zrargentry entry = index->entries[i];
        if (entry.removed) {
            continue;
        }
        if (write != entry.offset) {
            memmove(list->buffer + write, list->buffer + entry.offset, entry.length + 1);
        }
        index->entries[kept++] = {write, entry.length, false};
        write += entry.length + 1;
    }
    index->entries.resize(kept);
    index->removed = 0;
    list->used = write;
    index->byName.clear();
    // Position 0 is the program path, which the driver skips unseen.
    for (size_t i = 1; i < kept; i++) {
        const zrargentry &entry = index->entries[i];
        index->byName[FoldedName(list->buffer + entry.offset, entry.length)].push_back(
            static_cast<uint32_t>(i));
    }
}

static void TakeOut(zrarglist *list, zrargentry *entry) {
    entry->removed = true;
    list->count--;
    list->index->removed++;
}

void AddArgumentLiteral(zrarglist *list, const char *text) {
    if (text[0] == '@') {
        ReadResponseFile(list, text + 1);
        return;
    }
    if (list->count >= kMaxArguments) {
        FatalArgumentError("TOO MANY ARGUMENTS!");
    }
    zrargindex *index = IndexOf(list);
    uint64_t length = strlen(text);
    uint64_t n = length + 1;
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
    uint32_t position = static_cast<uint32_t>(index->entries.size());
    index->entries.push_back({list->used, length, false});
    if (position > 0) {
        index->byName[FoldedName(text, length)].push_back(position);
    }
    list->used += n;
    list->count++;
}

void RemoveMatchingArguments(zrarglist *list, const char *pattern) {
    zrargindex *index = IndexOf(list);
    if (ZR_StrChr(pattern, '?') == nullptr && ZR_StrChr(pattern, '*') == nullptr) {
        // Without wildcards the pattern matches its own text in any case.
        auto found = index->byName.find(FoldedName(pattern, strlen(pattern)));
        if (found != index->byName.end()) {
            for (uint32_t position : found->second) {
                zrargentry &entry = index->entries[position];
                if (!entry.removed) {
                    TakeOut(list, &entry);
                }
            }
            index->byName.erase(found);
        }
    } else {
        zrwildcard wildcard;
        PrepareWildcard(pattern, &wildcard);
        // Position 0 is the program path, which the driver skips unseen.
        for (size_t i = 1; i < index->entries.size(); i++) {
            zrargentry &entry = index->entries[i];
            if (entry.removed) {
                continue;
            }
            if (MatchWildcard(wildcard, list->buffer + entry.offset, entry.length,
                              &index->exclusionWork)) {
                TakeOut(list, &entry);
            }
            if (index->exclusionWork > kMaxExclusionWork) {
                FatalArgumentError("'!' EXCLUSIONS TOO LARGE!");
            }
        }
    }
    // What was taken out goes once it outweighs what stays, so that walks
    // and memory follow the arguments kept.
    if (index->removed > 1024 && index->removed > list->count) {
        SweepRemoved(list);
    }
}

// What the wildcards of one command line list is bounded by the folder
// entries read: each folder (as written) is counted by its entries once,
// the first time a pattern names it, since the layer reads it once and
// keeps its listing for the patterns after; each pattern then costs
// kListingCost. Every pattern still tries each name of its folder, so the
// names tried in all are bounded too.
static void ChargeListing(zrarglist *list, const std::string &directory) {
    zrargindex *index = IndexOf(list);
    auto known = index->folderEntries.find(directory);
    if (known == index->folderEntries.end()) {
        std::string all = directory + "*";
        uint64_t entries = 0;
        _finddata_t entry;
        intptr_t handle = _findfirst(all.c_str(), &entry);
        if (handle != -1) {
            do {
                entries++;
            } while (_findnext(handle, &entry) == 0);
            _findclose(handle);
        }
        known = index->folderEntries.emplace(directory, entries).first;
        index->listed += entries;
    }
    index->listed += kListingCost;
    index->namesTried += known->second;
    if (index->listed > kMaxListedEntries || index->namesTried > kMaxNamesTried) {
        FatalArgumentError("TOO MANY FILES LISTED!");
    }
}

static void ChargeListedMatch(zrarglist *list) {
    list->index->listed += kListedMatchCost;
    if (list->index->listed > kMaxListedEntries) {
        FatalArgumentError("TOO MANY FILES LISTED!");
    }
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
    ChargeListing(list, path);

    _finddata_t entry;
    intptr_t handle = _findfirst(text, &entry);
    if (handle == -1) {
        return;
    }
    do {
        if ((entry.attrib & _A_SUBDIR) != 0) {
            continue;
        }
        ChargeListedMatch(list);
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
    bool device = false;
    FILE *file = OpenInputFile(name, &device);
    if (device) {
        FatalArgumentError("'@' FILE IS A DEVICE!");
    }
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
    list.index = nullptr;
    list.buffer = static_cast<char *>(ZR_MemAlloc(list.bufferSize));
    if (list.buffer == nullptr) {
        FatalOutOfMemory();
    }
    for (int i = 0; i < *argc; i++) {
        AddArgument(&list, (*argv)[i]);
    }
    if (list.index != nullptr) {
        SweepRemoved(&list);
        delete list.index;
        list.index = nullptr;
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
