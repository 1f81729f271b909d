// Processes: the command-line form the layer accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"

namespace {

// One parse case: the command line, whether the parser must accept it, and for an accepted line
// the expected argument vector, whether output is redirected and the redirect target. The target
// is an empty string when there is no redirection.
struct ParseRow {
    const char *line;
    bool ok;
    std::vector<std::string> argv;
    bool redirected;
    const char *output;
};

TEST(CommandLineParse, AcceptedAndRefusedForms) {
    // Accepted forms in these rows: "cmd", "CMD" or "cmd.exe" with /c or /C, blanks or tabs
    // between words, quotes that group words and shield & | < ^ % > inside them, and one final ">"
    // target, either spaced or glued, either plain or quoted. "$(touch p) ;ls" is kept as plain
    // words. Refused forms: unquoted & | < ^ %, ">>", two redirections, ">" inside a word, ">"
    // with no target, no program, no cmd prefix, /k, a bare "cmd /c" and an empty line.
    const ParseRow rows[] = {
        {"cmd /c c:\\B\\ml /c /coff /Foc:\\B\\s.obj c:\\B\\s.asm >c:\\B\\ml.log",
         true,
         {"c:\\B\\ml", "/c", "/coff", "/Foc:\\B\\s.obj", "c:\\B\\s.asm"},
         true,
         "c:\\B\\ml.log"},
        {"CMD /C c:\\B\\link @c:\\B\\x.lnk > c:\\B\\link.log",
         true,
         {"c:\\B\\link", "@c:\\B\\x.lnk"},
         true,
         "c:\\B\\link.log"},
        {"cmd /c \"c:\\B\\my tool\" \"a b\" \">x\" >c:\\B\\o.log",
         true,
         {"c:\\B\\my tool", "a b", ">x"},
         true,
         "c:\\B\\o.log"},
        {"cmd /c c:\\B\\probe $(touch p) ;ls",
         true,
         {"c:\\B\\probe", "$(touch", "p)", ";ls"},
         false,
         ""},
        {"cmd.exe\t/C\tc:\\B\\ml  a\t b", true, {"c:\\B\\ml", "a", "b"}, false, ""},
        {"cmd /c c:\\B\\ml \"a&b|c<d^e%f\"", true, {"c:\\B\\ml", "a&b|c<d^e%f"}, false, ""},
        {"cmd /c c:\\B\\ml >\"c:\\B\\o .log\"", true, {"c:\\B\\ml"}, true, "c:\\B\\o .log"},
        {"cmd /c c:\\B\\ml a & del x", false, {}, false, ""},
        {"cmd /c c:\\B\\ml a | more", false, {}, false, ""},
        {"cmd /c c:\\B\\ml a <in", false, {}, false, ""},
        {"cmd /c c:\\B\\ml a >>log", false, {}, false, ""},
        {"cmd /c c:\\B\\ml a >a >b", false, {}, false, ""},
        {"cmd /c c:\\B\\ml %PATH%", false, {}, false, ""},
        {"cmd /c c:\\B\\ml a^b", false, {}, false, ""},
        {"cmd /c c:\\B\\ml a>b", false, {}, false, ""},
        {"cmd /c c:\\B\\ml >", false, {}, false, ""},
        {"cmd /c >c:\\B\\o.log", false, {}, false, ""},
        {"c:\\B\\ml /c", false, {}, false, ""},
        {"cmd /k c:\\B\\ml", false, {}, false, ""},
        {"cmd /c", false, {}, false, ""},
        {"", false, {}, false, ""},
    };
    for (const ParseRow &row : rows) {
        zrcommandline parsed;
        bool ok = PlatformParseCommandLine(row.line, &parsed);
        // ASSERT stops the loop at the first wrong verdict. A refused line has none of its fields
        // checked.
        ASSERT_EQ(row.ok, ok) << row.line;
        if (!ok)
            continue;
        EXPECT_EQ(row.argv, parsed.argv) << row.line;
        // argv[0] is read only for accepted rows, and every accepted row lists at least one
        // argument.
        EXPECT_EQ(row.argv[0], parsed.program) << row.line;
        EXPECT_EQ(row.redirected, parsed.redirected) << row.line;
        // The output is compared as a std::string, so an unredirected parse must leave the output
        // empty.
        EXPECT_EQ(std::string(row.output), parsed.output) << row.line;
    }
}

} // namespace
