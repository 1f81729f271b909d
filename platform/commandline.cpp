// "cmd /c PROG ARGS [>LOG]" taken apart as the layer runs it, on every host:
// no interpreter ever sees the line.
#include <string>
#include <vector>

#include "platform/testing.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// b is lower-case ASCII.
bool EqualsNoCase(const std::string &a, const char *b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char c = a[i] >= 'A' && a[i] <= 'Z' ? (char)(a[i] - 'A' + 'a') : a[i];
        if (c != b[i])
            return false;
    }
    return i == a.size() && !b[i];
}

// A word and whether its first byte stood outside quotes.
struct zrword {
    std::string text;
    bool bareStart;
};

// Blanks and TABs split words, a double quote toggles quoting and is
// removed, backslashes are plain bytes. Bytes the interpreter would act on
// outside quotes are refused here, since nothing of them is emulated; '>'
// only counts at the start of a word.
bool SplitWords(const char *line, std::vector<zrword> *words) {
    const char *p = line;
    while (*p) {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            break;
        zrword word{std::string(), *p != '"'};
        bool quoted = false;
        bool started = false;
        for (; *p && (quoted || !IsBlank(*p)); ++p) {
            char c = *p;
            if (c == '"') {
                quoted = !quoted;
                started = true;
                continue;
            }
            if (!quoted) {
                if (c == '<' || c == '|' || c == '&' || c == '^' || c == '%')
                    return false;
                if (c == '>' && (started || !word.bareStart))
                    return false;
            }
            word.text.push_back(c);
            started = true;
        }
        words->push_back(word);
    }
    return true;
}

} // namespace

bool PlatformParseCommandLine(const char *line, zrcommandline *out) {
    out->program.clear();
    out->argv.clear();
    out->redirected = false;
    out->output.clear();
    std::vector<zrword> words;
    if (!line || !SplitWords(line, &words) || words.size() < 3)
        return false;
    if (!EqualsNoCase(words[0].text, "cmd") && !EqualsNoCase(words[0].text, "cmd.exe"))
        return false;
    if (!EqualsNoCase(words[1].text, "/c"))
        return false;
    for (size_t i = 2; i < words.size(); ++i) {
        const zrword &word = words[i];
        if (word.bareStart && !word.text.empty() && word.text[0] == '>') {
            if (out->redirected)
                return false;
            std::string target = word.text.substr(1);
            if (target.empty()) {
                // "> LOG": the target is the next word, which must be plain.
                if (i + 1 == words.size())
                    return false;
                const zrword &next = words[++i];
                if (next.bareStart && !next.text.empty() && next.text[0] == '>')
                    return false;
                target = next.text;
            }
            if (target.empty() || target[0] == '>')
                return false;
            out->redirected = true;
            out->output = target;
            continue;
        }
        out->argv.push_back(word.text);
    }
    if (out->argv.empty() || out->argv[0].empty())
        return false;
    out->program = out->argv[0];
    return true;
}
