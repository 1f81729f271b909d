// Source loading: reads the source into one buffer, applies the scriptreplace
// rules and appends the files named by scriptmerge behind marker lines.
#include "compiler/source.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/compilestate.h"
#include "compiler/diagnostics.h"
#include "compiler/regex.h"
#include "compiler/testing.h"
#include "platform/crt.h"
#include "runtime/zrruntime.h"

// Spare zero bytes kept behind the text.
static const int64_t kTailBytes = 257;
static const int64_t kMaxSourceLength = ZR_MAX_SOURCE_LENGTH;
static const int kMaxMergesOfOnePath = 16;
static const int kMaxMergesPerFile = 1000;
static const int kReplacePairs = 10;
static const int32_t kMaxReplaceRules = 1000;

// A rule searches the text in windows, so that what one search costs is
// known: its attempts look at no more than the window (an attempt that needs
// the text behind it stops the search, and it goes on alone in a window twice
// as large as the text it had) and may take a backtracking step for every few
// bytes the window holds. A search starts with the smallest window, which
// doubles up to the quiet one while no match turns up.
static const int64_t kFirstWindow = 64;
static const int64_t kQuietWindow = 256;
// What every search counts besides its window: the call itself.
static const int64_t kSearchCost = 64;
// A backtracking step costs some bytes' worth of searching.
static const int64_t kStepCost = 4;
// The rule work of one source with its merges, in bytes searched: a fixed
// part, some seconds of matching however the rules are made, and a part that
// grows by kRuleWorkPerByte with every byte a rule runs over. A match costs
// at most a first window and the call (128), the windows that find nothing
// under 2 a byte, an attempt cut by a window end about twice what it reads:
// a rule whose attempts stay within the steps their windows allow and read
// past a window end no further than a word, a line or a string costs far
// less than the part per byte and never reaches the bound, however long the
// text. The time a source may take stays linear in its rules times its text.
static const int64_t kRuleWorkBase = 4 * kMaxSourceLength;
static const int64_t kRuleWorkPerByte = 256;

namespace {

struct zrrulework {
    int64_t spent;
    int64_t allowed;
    const char *sourcePath; // the main source, for line reports
};

} // namespace

static zrrulework s_RuleWork = {0, kRuleWorkBase, nullptr};

// The windows, which tests may make smaller to cut the text everywhere.
static int64_t s_FirstWindow = kFirstWindow;
static int64_t s_QuietWindow = kQuietWindow;

void SetReplaceWindowsForTesting(int64_t first, int64_t quiet) {
    s_FirstWindow = first > 0 ? first : kFirstWindow;
    s_QuietWindow = quiet >= s_FirstWindow ? quiet : s_FirstWindow;
}

// The file being read or merged, named when the text grows too large.

static void GuardLength(int64_t length) {
    if (length > kMaxSourceLength) {
        ReportFatal("Source Too Large", g_State.loadingPath.c_str());
    }
}

// Reallocates the buffer to length + the spare bytes.
static char *ResizeSource(char *buffer, int64_t length) {
    char *grown =
        static_cast<char *>(ZR_MemRealloc(buffer, static_cast<uint64_t>(length + kTailBytes)));
    if (grown == nullptr) {
        FatalOutOfMemory();
    }
    return grown;
}

// Appends count bytes of source from `from`, unless out would pass limit.
static void AppendGuarded(DynamicArray<char> *out, const char *source, int64_t from, int64_t count,
                          int64_t limit) {
    if (count > limit - out->Size()) {
        ReportFatal("Source Too Large", g_State.loadingPath.c_str());
    }
    out->AppendRange(source, from, count);
}

namespace {

// A replacement text read once for all the matches of a rule: runs of plain
// text and group references, a reference repeated in a row counted once
// (a replacement of a thousand "$0" is one piece, not a thousand).
struct zrpiece {
    int group;      // -1 for plain text
    int64_t offset; // plain text: where its bytes start in the text
    int64_t count;  // plain text: its length
    int64_t repeat; // group: how many times in a row
};

struct zrreplacement {
    std::string text;
    std::vector<zrpiece> pieces;
};

} // namespace

static void ReadReplacement(const char *replacement, zrreplacement *parsed) {
    parsed->text.clear();
    parsed->pieces.clear();
    auto addText = [parsed](const char *from, int64_t count) {
        if (parsed->pieces.empty() || parsed->pieces.back().group >= 0) {
            parsed->pieces.push_back({-1, static_cast<int64_t>(parsed->text.size()), 0, 1});
        }
        parsed->pieces.back().count += count;
        parsed->text.append(from, static_cast<size_t>(count));
    };
    const char *r = replacement;
    while (*r != '\0') {
        if (*r != '$') {
            int64_t count = 1;
            while (r[count] != '\0' && r[count] != '$') {
                count++;
            }
            addText(r, count);
            r += count;
        } else if (r[1] >= '0' && r[1] <= '9') {
            int group = r[1] - '0';
            if (!parsed->pieces.empty() && parsed->pieces.back().group == group) {
                parsed->pieces.back().repeat++;
            } else {
                parsed->pieces.push_back({group, 0, 0, 1});
            }
            r += 2;
        } else if (r[1] == '$') {
            addText(r, 1);
            r += 2;
        } else {
            // "$" and the character after it are dropped, a last "$" alone.
            r += r[1] == '\0' ? 1 : 2;
        }
    }
}

// The text of group `group` of the match, or none (a group that took no
// part, does not exist, or does not fit the pairs).
static int64_t GroupLength(const int64_t *ovector, int resultCount, int group) {
    bool usable = group < resultCount || (resultCount == 0 && group == 0);
    if (!usable || ovector[2 * group] < 0 || ovector[2 * group + 1] < ovector[2 * group]) {
        return 0;
    }
    return ovector[2 * group + 1] - ovector[2 * group];
}

static void ExpandRead(DynamicArray<char> *out, const zrreplacement &parsed, const char *subject,
                       const int64_t *ovector, int resultCount, int64_t limit) {
    // The length first, so that the limit is checked once and the pieces are
    // copied into room made once.
    int64_t size = 0;
    for (const zrpiece &piece : parsed.pieces) {
        size += piece.group < 0 ? piece.count
                                : GroupLength(ovector, resultCount, piece.group) * piece.repeat;
    }
    if (size > limit - out->Size()) {
        ReportFatal("Source Too Large", g_State.loadingPath.c_str());
    }
    if (size == 0) {
        return;
    }
    int64_t at = out->Size();
    out->SetSize(at + size);
    char *to = out->Data() + at;
    for (const zrpiece &piece : parsed.pieces) {
        if (piece.group < 0) {
            memcpy(to, parsed.text.data() + piece.offset, static_cast<size_t>(piece.count));
            to += piece.count;
            continue;
        }
        int64_t length = GroupLength(ovector, resultCount, piece.group);
        if (length == 0) {
            continue;
        }
        // A repeated group: copied once, then from the copy in doubling steps.
        int64_t total = length * piece.repeat;
        memcpy(to, subject + ovector[2 * piece.group], static_cast<size_t>(length));
        for (int64_t done = length; done < total;) {
            int64_t step = done < total - done ? done : total - done;
            memcpy(to + done, to, static_cast<size_t>(step));
            done += step;
        }
        to += total;
    }
}

void ExpandReplacement(DynamicArray<char> *out, const char *replacement, const char *subject,
                       const int64_t *ovector, int resultCount, int64_t limit) {
    zrreplacement parsed;
    ReadReplacement(replacement, &parsed);
    ExpandRead(out, parsed, subject, ovector, resultCount, limit);
}

// Ends the compile for a rule: the detail names the file and line where its
// search stood, counted as the splitter will count them (a marker line starts
// the count of a merged file), and the rule's pattern.
[[noreturn]] static void RefuseRule(const char *message, const zrreplacerule *rule,
                                    const char *text, int64_t position) {
    static const char kMarker[] = "; MERGE SCRIPT";
    const size_t markerLength = sizeof(kMarker) - 1;
    std::string name =
        s_RuleWork.sourcePath != nullptr ? s_RuleWork.sourcePath : g_State.loadingPath;
    // A search often starts at the end of a line or of a file: the line
    // named is the first one after it with text.
    for (;;) {
        while (text[position] == '\r' || text[position] == '\n') {
            position++;
        }
        if (position == 0 || text[position - 1] != '\n' ||
            strncmp(text + position, kMarker, markerLength) != 0) {
            break;
        }
        position += static_cast<int64_t>(strcspn(text + position, "\r\n"));
    }
    int64_t line = 1;
    for (int64_t i = 0; i < position; i++) {
        if (text[i] != '\n') {
            continue;
        }
        line++;
        if (strncmp(text + i + 1, kMarker, markerLength) == 0) {
            const char *at = text + i + 1 + markerLength;
            size_t count = strcspn(at, "\r\n");
            name.assign(at, count);
            line = 0;
        }
    }
    // A pattern may hold a whole line: its start names it well enough.
    const size_t kPatternShown = 256;
    std::string pattern = rule->pattern;
    if (pattern.size() > kPatternShown) {
        pattern = pattern.substr(0, kPatternShown) + "...";
    }
    std::string detail = name + " line " + std::to_string(line) + ": " + pattern;
    ReportFatal(message, detail.c_str());
}

// Counts one search against the budget, before it runs.
static void ChargeRuleWork(const zrreplacerule *rule, const char *text, int64_t position,
                           int64_t cost) {
    s_RuleWork.spent += cost;
    if (s_RuleWork.spent > s_RuleWork.allowed) {
        RefuseRule("Replace Work Too Large", rule, text, position);
    }
}

// The backtracking steps a search over `bytes` may take without asking.
static uint32_t WindowSteps(int64_t bytes) {
    int64_t steps = (bytes + kSearchCost) / kStepCost;
    return steps < kRegexMatchLimit ? static_cast<uint32_t>(steps) : kRegexMatchLimit;
}

// One search, counted first: the window and the call, or the steps it may
// take when more are asked for than the window allows (at most the largest
// limit, where tripping the limit ends the compile).
static int Search(const zrreplacerule *rule, const char *text, int64_t end, int64_t start,
                  int64_t *ovector, uint32_t mode, uint32_t steps) {
    int64_t cost = end - start + kSearchCost;
    uint32_t limit = WindowSteps(end - start);
    if (steps > limit) {
        limit = steps < kRegexMatchLimit ? steps : kRegexMatchLimit;
        cost = kStepCost * static_cast<int64_t>(limit);
    }
    ChargeRuleWork(rule, text, start, cost);
    int rc = RegexMatch(rule->compiled, text, end, start, ovector, kReplacePairs, mode, limit);
    if (rc == kRegexFailed || (rc == kRegexTooLong && limit == kRegexMatchLimit)) {
        RefuseRule("Replace Pattern Too Complex", rule, text, start);
    }
    return rc;
}

// A search that tripped its step limit runs again with twice the steps: what
// it is charged follows what it took, up to the largest limit.
static uint32_t MoreSteps(uint32_t steps, int64_t bytes) {
    uint32_t had = steps > WindowSteps(bytes) ? steps : WindowSteps(bytes);
    return had < kRegexMatchLimit / 2 ? 2 * had : kRegexMatchLimit;
}

// The next match of the rule from `from` on, the same as one search of the
// whole text from there. One search over the whole text can cost the square
// of its length (an attempt at every start that looks far ahead, as a
// lookahead over a long run does); in windows every byte an attempt looks at
// is counted.
static int NextMatch(const zrreplacerule *rule, const char *text, int64_t length, int64_t from,
                     int64_t *ovector) {
    const zrregex *re = rule->compiled;
    if (re == nullptr) {
        return kRegexNoMatch;
    }
    if (!RegexWindowSafe(re)) {
        // One search over all the rest, counted as such.
        uint32_t steps = 0;
        for (;;) {
            int rc = Search(rule, text, length, from, ovector, 0, steps);
            if (rc != kRegexTooLong) {
                return rc;
            }
            steps = MoreSteps(steps, length - from);
        }
    }
    int64_t start = from;
    int64_t quiet = s_FirstWindow; // the window of a search over all starts
    int64_t window = quiet;
    bool alone = false; // only the attempt at start, which needs a larger window
    uint32_t steps = 0; // more backtracking than the window allows
    for (;;) {
        int64_t end = length - start > window ? start + window : length;
        uint32_t mode = (end < length ? kRegexPartial : 0) | (alone ? kRegexAnchored : 0);
        int rc = Search(rule, text, end, start, ovector, mode, steps);
        if (rc >= 0) {
            return rc;
        }
        if (rc == kRegexTooLong) {
            // The attempts took more steps than the window allows: they go on
            // one at a time, the one at start in ever larger windows that
            // allow more steps; at the end of the text the steps alone grow.
            if (!alone) {
                alone = true;
            } else if (end < length) {
                window *= 2;
            } else {
                steps = MoreSteps(steps, end - start);
            }
            continue;
        }
        steps = 0;
        if (rc == kRegexNeedsMore) {
            // The attempt at ovector[0] ran into the end: it goes on alone
            // with twice the text it had.
            int64_t at = ovector[0] > start ? ovector[0] : start;
            int64_t had = end - at;
            window = alone ? 2 * window : (2 * had > s_FirstWindow ? 2 * had : s_FirstWindow);
            start = at;
            alone = true;
        } else if (alone) {
            start++;
            window = quiet;
            alone = false;
        } else if (end < length) {
            start = end;
            quiet = 2 * quiet < s_QuietWindow ? 2 * quiet : s_QuietWindow;
            window = quiet;
        } else {
            return kRegexNoMatch;
        }
        if (start > length) {
            return kRegexNoMatch;
        }
    }
}

void ApplyScriptReplace(zrreplacerule *rules, int32_t ruleCount, char **buffer, int64_t *length) {
    for (int32_t i = 0; i < ruleCount; i++) {
        zrreplacerule *rule = &rules[i];
        int64_t oldLength = *length;
        if (rule->appliedUpTo >= oldLength) {
            continue;
        }
        int64_t from = rule->appliedUpTo < 0 ? 0 : rule->appliedUpTo;
        rule->appliedUpTo = oldLength;
        s_RuleWork.allowed += kRuleWorkPerByte * (oldLength - from);

        // Only the text from `from` on changes: it is rewritten into work,
        // which doubles as it grows and is checked against the length limit
        // before every piece, and then put back behind the unchanged part.
        const char *text = *buffer;
        const int64_t kept = from;
        const int64_t room = kMaxSourceLength - kept;
        DynamicArray<char> work(2048, true);
        zrreplacement replacement;
        ReadReplacement(rule->replacement, &replacement);
        int64_t ovector[2 * kReplacePairs];
        while (from < oldLength) {
            int rc = NextMatch(rule, text, oldLength, from, ovector);
            if (rc < 0) {
                AppendGuarded(&work, text, from, oldLength - from, room);
                from = oldLength;
                continue;
            }
            int64_t start = ovector[0] < from ? from : ovector[0];
            int64_t end = ovector[1] < start ? start : ovector[1];
            AppendGuarded(&work, text, from, start - from, room);
            ExpandRead(&work, replacement, text, ovector, rc, room);
            if (end == start) {
                // An empty match would match again at the same place: keep
                // the byte there and go on behind it.
                if (start < oldLength) {
                    AppendGuarded(&work, text, start, 1, room);
                }
                from = start + 1;
            } else {
                from = end;
            }
        }

        int64_t newLength = kept + work.Size();
        GuardLength(newLength);
        int64_t delta = newLength - oldLength;
        char *resized = ResizeSource(*buffer, newLength);
        if (work.Size() > 0) {
            memcpy(resized + kept, work.Data(), static_cast<size_t>(work.Size()));
        }
        memset(resized + newLength, 0, static_cast<size_t>(kTailBytes));
        *buffer = resized;
        *length = newLength;
        for (int32_t j = 0; j < ruleCount; j++) {
            if (rules[j].appliedUpTo >= oldLength) {
                rules[j].appliedUpTo += delta;
            }
        }
    }
}

int64_t ReadDirectiveField(const char *text, int64_t length, int64_t position, std::string *field) {
    field->clear();
    while (position < length && (text[position] == ' ' || text[position] == '\t')) {
        position++;
    }
    if (position < length && (text[position] == '"' || text[position] == '\'')) {
        char quote = text[position++];
        while (position < length) {
            char c = text[position];
            if (c == quote) {
                position++;
                break;
            }
            if (c == '\r' || c == '\n' || c == '\t' || c == '\0') {
                break;
            }
            field->push_back(c);
            position++;
        }
        return position;
    }
    while (position < length) {
        char c = text[position];
        if (c == ' ' || c == ';' || c == '\r' || c == '\n' || c == '\t' || c == '\0') {
            break;
        }
        field->push_back(c);
        position++;
    }
    return position;
}

namespace {

// A load owns its text, its rules and the file it reads until it hands the
// text over. A fatal report unwinds through it, and a caller that goes on
// after one (a run of several sources, a test, a fuzz target) gets all of
// them back.
struct zrsourceload {
    char *buffer = nullptr;
    int64_t length = 0;
    zrreplacerule *rules = nullptr;
    int32_t ruleCount = 0;
    const char *sourceDirectory = "";
    std::vector<std::pair<std::string, int>> mergedPaths;
    int mergeCount = 0;
    FILE *reading = nullptr; // the file to be appended next, closed by the load

    zrsourceload() = default;
    zrsourceload(const zrsourceload &) = delete;
    zrsourceload &operator=(const zrsourceload &) = delete;
    ~zrsourceload() {
        if (reading != nullptr) {
            fclose(reading);
        }
        FreeRules();
        ZR_MemFree(buffer);
        s_RuleWork.sourcePath = nullptr;
    }

    void FreeRules() {
        for (int32_t i = 0; i < ruleCount; i++) {
            RegexFree(rules[i].compiled);
            ZR_MemFree(rules[i].pattern);
            ZR_MemFree(rules[i].replacement);
        }
        ZR_MemFree(rules);
        rules = nullptr;
        ruleCount = 0;
    }
};

} // namespace

// Appends the file read to its end; zero bytes inside it become blanks (a
// run of them at its very end is dropped, as it used to end the text).
// Bytes from the file's position to its end, or -1 when it cannot tell (a
// pipe, a device); the position is kept.
static int64_t RemainingBytes(FILE *file) {
    long at = ftell(file);
    if (at < 0 || fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    long end = ftell(file);
    if (fseek(file, at, SEEK_SET) != 0) {
        return -1;
    }
    return end >= at ? int64_t(end - at) : -1;
}

// Appends load->reading to the text and closes it.
static void AppendFile(zrsourceload *load) {
    FILE *file = load->reading;
    const int64_t chunk = 65536;
    int64_t start = load->length;
    int64_t capacity = load->length; // text bytes that fit before the spare tail
    // A file of known size is read into room made once, one byte more so
    // that the end shows at once; one that grows meanwhile grows the room.
    int64_t expected = RemainingBytes(file);
    for (;;) {
        if (capacity == load->length) {
            int64_t step = load->length - start > chunk ? load->length - start : chunk;
            if (expected >= 0 && load->length == start) {
                step = expected + 1;
            }
            capacity = load->length + step;
            if (capacity > kMaxSourceLength + 1) {
                capacity = kMaxSourceLength + 1;
            }
            load->buffer = ResizeSource(load->buffer, capacity);
        }
        size_t got = fread(load->buffer + load->length, 1,
                           static_cast<size_t>(capacity - load->length), file);
        if (got == 0) {
            break;
        }
        load->length += static_cast<int64_t>(got);
        GuardLength(load->length);
    }
    load->reading = nullptr;
    fclose(file);
    while (load->length > start && load->buffer[load->length - 1] == '\0') {
        load->length--;
    }
    // The UTF-8 byte-order mark many editors write is no text of the
    // script: dropped before the directives are looked for.
    static const char kByteOrderMark[] = "\xEF\xBB\xBF";
    if (load->length - start >= 3 && memcmp(load->buffer + start, kByteOrderMark, 3) == 0) {
        memmove(load->buffer + start, load->buffer + start + 3,
                static_cast<size_t>(load->length - start - 3));
        load->length -= 3;
    }
    // A zero byte inside the text would end it early: each becomes a blank.
    char *from = load->buffer + start;
    char *to = load->buffer + load->length;
    while (from < to) {
        char *zero = static_cast<char *>(memchr(from, '\0', static_cast<size_t>(to - from)));
        if (zero == nullptr) {
            break;
        }
        *zero = ' ';
        from = zero + 1;
    }
    load->buffer = ResizeSource(load->buffer, load->length);
    memset(load->buffer + load->length, 0, static_cast<size_t>(kTailBytes));
}

static void AppendText(zrsourceload *load, const char *text, int64_t count) {
    GuardLength(load->length + count);
    load->buffer = ResizeSource(load->buffer, load->length + count);
    memcpy(load->buffer + load->length, text, static_cast<size_t>(count));
    load->length += count;
    memset(load->buffer + load->length, 0, static_cast<size_t>(kTailBytes));
}

static void AddRule(zrsourceload *load, const std::string &pattern, const std::string &replacement,
                    int64_t lineEnd) {
    // Each rule runs over all the text after it: their number bounds the
    // work of a source made of rules.
    if (load->ruleCount >= kMaxReplaceRules) {
        ReportFatal("Too Many Replace Rules", g_State.loadingPath.c_str());
    }
    zrreplacerule *grown = static_cast<zrreplacerule *>(ZR_MemRealloc(
        load->rules, static_cast<uint64_t>(load->ruleCount + 1) * sizeof(zrreplacerule)));
    if (grown == nullptr) {
        FatalOutOfMemory();
    }
    load->rules = grown;
    zrreplacerule *rule = &load->rules[load->ruleCount];
    rule->pattern = nullptr;
    rule->replacement = nullptr;
    rule->compiled = nullptr;
    rule->appliedUpTo = lineEnd;
    load->ruleCount++; // counted first, so that a fatal report frees what it holds
    rule->pattern = ZR_MemStrDup(pattern.c_str());
    rule->replacement = ZR_MemStrDup(replacement.c_str());
    if (rule->pattern == nullptr || rule->replacement == nullptr) {
        FatalOutOfMemory();
    }
    rule->compiled = RegexCompile(rule->pattern);
}

FILE *OpenInputFile(const char *path, bool *device) {
    *device = PlatformNameIsDevice(path);
    if (*device)
        return nullptr;
    FILE *file = PlatformFopen(path, "rb");
    if (file && PlatformFileIsDevice(file)) {
        fclose(file);
        *device = true;
        return nullptr;
    }
    return file;
}

// Opens the file a scriptmerge names and writes its marker line; *path
// receives the path opened.
// Opens the merged file into load->reading and marks its place in the text.
static void OpenMerge(zrsourceload *load, std::string name, std::string *path) {
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && ZR_StrICmp(name.c_str() + dot, ".zrc") == 0) {
        name.resize(dot);
    }
    bool extensionAdded = false;
    if (name.find('.') == std::string::npos) {
        name += ".zrs";
        extensionAdded = true;
    }
    if (name.find(':') != std::string::npos || name.find('\\') != std::string::npos) {
        *path = name;
    } else {
        *path = std::string(load->sourceDirectory) + name;
    }
    bool device = false;
    FILE *file = OpenInputFile(path->c_str(), &device);
    if (file == nullptr && !device && extensionAdded) {
        const char *extension = ZR_PathExtension(path->c_str());
        if (extension != nullptr) {
            path->resize(static_cast<size_t>(extension - path->c_str()));
        }
        *path += ".qms";
        file = OpenInputFile(path->c_str(), &device);
    }
    if (device) {
        ReportFatal("Source Is A Device", path->c_str());
    }
    if (file == nullptr) {
        ReportFatal("Failure Opening", path->c_str());
    }
    load->reading = file;

    // A file merging itself, directly or through others, would append for ever.
    int *pathCount = nullptr;
    for (auto &entry : load->mergedPaths) {
        if (ZR_StrICmp(entry.first.c_str(), path->c_str()) == 0) {
            pathCount = &entry.second;
            break;
        }
    }
    if (pathCount == nullptr) {
        load->mergedPaths.emplace_back(*path, 0);
        pathCount = &load->mergedPaths.back().second;
    }
    if (*pathCount >= kMaxMergesOfOnePath || load->mergeCount >= kMaxMergesPerFile) {
        ReportFatal("Too Many Merges", path->c_str());
    }
    (*pathCount)++;
    load->mergeCount++;

    g_State.loadingPath = *path;
    std::string marker = "\r\n; MERGE SCRIPT" + *path + "\r\n";
    AppendText(load, marker.c_str(), static_cast<int64_t>(marker.size()));
}

static int64_t LineEnd(const char *text, int64_t length, int64_t position) {
    if (position >= length) {
        return position;
    }
    // The '\r' is searched for only up to the next '\n', so a text without
    // any costs no search to its end per line.
    const char *from = text + position;
    size_t rest = static_cast<size_t>(length - position);
    const char *newline = static_cast<const char *>(memchr(from, '\n', rest));
    size_t span = newline != nullptr ? static_cast<size_t>(newline - from) : rest;
    const char *carriage = static_cast<const char *>(memchr(from, '\r', span));
    return position + static_cast<int64_t>(carriage != nullptr ? carriage - from
                                                               : static_cast<ptrdiff_t>(span));
}

static void SkipBlanks(const char *text, int64_t length, int64_t *position) {
    while (*position < length && (text[*position] == ' ' || text[*position] == '\t')) {
        (*position)++;
    }
}

void LoadSource(FILE *file, const char *sourcePath, const char *sourceDirectory, char **bufferOut,
                int64_t *lengthOut, std::vector<std::string> *mergedPaths) {
    zrsourceload load;
    load.reading = file;
    load.buffer = static_cast<char *>(ZR_MemAlloc(1));
    if (load.buffer == nullptr) {
        FatalOutOfMemory();
    }
    load.sourceDirectory = sourceDirectory != nullptr ? sourceDirectory : "";
    g_State.loadingPath = sourcePath != nullptr ? sourcePath : "";
    // The budget of the rule work covers this source and everything it merges.
    s_RuleWork.spent = 0;
    s_RuleWork.allowed = kRuleWorkBase;
    s_RuleWork.sourcePath = sourcePath;

    // The buffer moves with every append and rewrite: the scan keeps offsets.
    int64_t scan = 0;
    while (load.reading != nullptr) {
        AppendFile(&load);
        ApplyScriptReplace(load.rules, load.ruleCount, &load.buffer, &load.length);

        while (scan < load.length && load.reading == nullptr) {
            const char *text = load.buffer;
            while (scan < load.length && (text[scan] == '\r' || text[scan] == '\n')) {
                scan++;
            }
            SkipBlanks(text, load.length, &scan);
            int64_t slashes = -1;
            if (scan + 1 < load.length && text[scan] == '/' && text[scan + 1] == '/') {
                slashes = scan;
                scan += 2;
                SkipBlanks(text, load.length, &scan);
            }
            if (_strnicmp(text + scan, "scriptreplace", 13) == 0) {
                if (slashes >= 0) {
                    load.buffer[slashes] = ' ';
                    load.buffer[slashes + 1] = ' ';
                }
                std::string pattern;
                std::string replacement;
                scan = ReadDirectiveField(text, load.length, scan + 13, &pattern);
                scan = ReadDirectiveField(text, load.length, scan, &replacement);
                scan = LineEnd(text, load.length, scan);
                AddRule(&load, pattern, replacement, scan);
                ApplyScriptReplace(load.rules, load.ruleCount, &load.buffer, &load.length);
            } else if (_strnicmp(text + scan, "scriptmerge", 11) == 0) {
                if (slashes >= 0) {
                    load.buffer[slashes] = ' ';
                    load.buffer[slashes + 1] = ' ';
                }
                std::string name;
                scan = ReadDirectiveField(text, load.length, scan + 11, &name);
                scan = LineEnd(text, load.length, scan);
                std::string path;
                OpenMerge(&load, name, &path);
            } else {
                scan = LineEnd(text, load.length, scan);
            }
        }
    }
    // The rules served this source only.
    load.FreeRules();
    s_RuleWork.sourcePath = nullptr;
    *bufferOut = load.buffer;
    *lengthOut = load.length;
    load.buffer = nullptr;
    if (mergedPaths != nullptr) {
        mergedPaths->clear();
        for (const auto &entry : load.mergedPaths) {
            mergedPaths->push_back(entry.first);
        }
    }
}
