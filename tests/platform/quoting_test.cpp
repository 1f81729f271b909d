// One argument of a Windows command line, quoted as the C runtime's parser
// reads it back: the rules of that parser, row by row.
#include <gtest/gtest.h>

#include <string>

#include "platform/shared.h"

namespace {

TEST(QuotedArgument, AsTheRuntimeReadsItBack) {
    struct Row {
        const char *word;
        const char *quoted;
    } rows[] = {
        {"plain", "plain"},
        {"C:\\w\\demo.zrs", "C:\\w\\demo.zrs"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"ends in \\", "\"ends in \\\\\""},
        {"C:\\dir with blank\\", "\"C:\\dir with blank\\\\\""},
    };
    for (const Row &row : rows) {
        std::string line;
        PlatformAppendQuotedArgument(row.word, &line);
        EXPECT_EQ(line, row.quoted) << row.word;
    }
    std::string line = "prog";
    PlatformAppendQuotedArgument("x", &line);
    PlatformAppendQuotedArgument("", &line);
    EXPECT_EQ(line, "prog x \"\"");
}

} // namespace
