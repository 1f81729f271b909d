// Token makers copy their text; the empty token has none, unlike "".
#include <gtest/gtest.h>

#include <string>

#include "compiler/token.h"

namespace {

TEST(TokenMakers, KindsAndCopies) {
    std::string source = "abc";
    zrtoken word = MakeToken(source.c_str(), TOKEN_WORD);
    // Changing the source after the token is made shows that the token keeps its own copy of the
    // text.
    source[0] = 'X';
    EXPECT_STREQ(word.Text(), "abc");
    EXPECT_EQ(word.kind, TOKEN_WORD);

    // Each row pairs a made token with its expected text (null means no text at all, unlike "")
    // and its kind; a string maker given "\"ab\" rest" and 4 keeps "\"ab\"", while 10 on "ab"
    // still gives "ab".
    struct Row {
        zrtoken token;
        const char *text;
        uint32_t kind;
    } rows[] = {
        {MakeEmptyToken(), nullptr, TOKEN_STRING},
        {MakeStringToken("", 0), "", TOKEN_STRING},
        {MakeStringToken("\"ab\" rest", 4), "\"ab\"", TOKEN_STRING},
        {MakeStringToken("ab", 10), "ab", TOKEN_STRING},
        {MakeCompiledToken("(1 2 add)"), "(1 2 add)", TOKEN_COMPILED},
        {MakeNumberToken("-7"), "-7", TOKEN_NUMBER},
        {MakeToken("f", TOKEN_CALL), "f", TOKEN_CALL},
        {MakeToken(nullptr, TOKEN_WORD), nullptr, TOKEN_WORD},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.token.kind, row.kind);
        // EXPECT_STREQ cannot check for a null text, so the null case is checked on its own.
        if (row.text)
            EXPECT_STREQ(row.token.Text(), row.text);
        else
            EXPECT_EQ(row.token.Text(), nullptr);
    }
}

TEST(TokenMakers, FreeDropsTextAndKind) {
    zrtoken token = MakeCompiledToken(std::string(1000, 'x').c_str());
    zrtoken copy = token;
    FreeToken(&token);
    EXPECT_EQ(token.kind, TOKEN_FREED);
    EXPECT_EQ(token.Text(), nullptr);
    // A capacity under 1000 shows that the storage was released, not just emptied.
    EXPECT_EQ(token.text.capacity() < 1000, true);
    EXPECT_EQ(copy.text.size(), 1000u); // a copy owns its own text
    // Freeing twice and freeing null are both accepted.
    FreeToken(&token);
    FreeToken(nullptr);
    EXPECT_EQ(token.kind, TOKEN_FREED);
}

} // namespace
