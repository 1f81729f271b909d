// Test-only stand-in for the linker: reads its response file as a linker
// does (blanks, TABs and line ends separate, double quotes group), keeps a
// copy as <file>.seen, checks that every input exists and writes the /out:
// file, or fails when link.fail lies in its folder.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/standin.h"

namespace {

std::vector<std::string> ResponseWords(const std::string &text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

} // namespace

int main(int argc, char **argv) {
    std::string folder = StandInSetUp(argc, argv);
    StandInRecord(folder, argc, argv);
    if (argc != 2 || argv[1][0] != '@') {
        printf("link: bad arguments\r\n");
        return 1;
    }
    std::string responsePath = argv[1] + 1;
    std::string text;
    if (!StandInRead(responsePath, &text)) {
        StandInCannotOpen("link", responsePath);
        return 1;
    }
    StandInWrite(responsePath + ".seen", text);
    std::string output;
    bool missing = false;
    for (const std::string &word : ResponseWords(text)) {
        if (word[0] == '/') {
            if (word.compare(0, 5, "/out:") == 0)
                output = word.substr(5);
            continue;
        }
        if (!StandInExists(word)) {
            StandInCannotOpen("link", word);
            missing = true;
        }
    }
    if (missing)
        return 1;
    if (StandInFailRequested(folder, "link.fail"))
        return 1;
    if (output.empty()) {
        printf("link: no output named\r\n");
        return 1;
    }
    if (!StandInWrite(output, "standin exe\r\n")) {
        StandInCannotOpen("link", output);
        return 1;
    }
    return 0;
}
