// One argument of a Windows command line, as the C runtime's command-line
// parser reads it back.
#include "platform/shared.h"

void PlatformAppendQuotedArgument(const std::string &word, std::string *line) {
    if (!line->empty())
        line->push_back(' ');
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
        *line += word;
        return;
    }
    line->push_back('"');
    size_t slashes = 0;
    for (char c : word) {
        if (c == '\\') {
            slashes++;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        line->append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        line->push_back(c);
    }
    line->append(slashes * 2, '\\');
    line->push_back('"');
}
