// WildcardMatch checked against the host's fnmatch, which Windows does not
// have.
#include <gtest/gtest.h>

#include <fnmatch.h>

#include <random>
#include <string>

#include "compiler/args.h"

TEST(WildcardMatch, AgreesWithFnmatch) {
    std::mt19937 random(12345);
    const char patternChars[] = "ab*?";
    const char textChars[] = "abAB";
    for (int i = 0; i < 20000; i++) {
        std::string pattern;
        std::string text;
        int pl = static_cast<int>(random() % 7);
        int tl = static_cast<int>(random() % 7);
        for (int k = 0; k < pl; k++) {
            pattern.push_back(patternChars[random() % 4]);
        }
        for (int k = 0; k < tl; k++) {
            text.push_back(textChars[random() % 4]);
        }
        bool expected = fnmatch(pattern.c_str(), text.c_str(), FNM_NOESCAPE | FNM_CASEFOLD) == 0;
        ASSERT_EQ(WildcardMatch(pattern.c_str(), text.c_str()), expected)
            << pattern << " vs " << text;
    }
}

// Many stars against a long text that almost matches: going back only to
// the last star keeps this quick, where trying every split for every star
// took minutes. The answers agree with fnmatch.
TEST(WildcardMatch, ManyStars) {
    const std::string text(40, 'a');
    const struct {
        std::string pattern;
        bool match;
    } cases[] = {
        {"*a*a*a*a*a*a*a*a*a*a*b", false},
        {"*a*a*a*a*a*a*a*a*a*a*", true},
        {"*A*A*A*A*A*A*A*A*A*A*A?", true},
        {std::string(30, '*') + "b", false},
        {"*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?",
         false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WildcardMatch(c.pattern.c_str(), text.c_str()), c.match) << c.pattern;
        EXPECT_EQ(fnmatch(c.pattern.c_str(), text.c_str(), FNM_NOESCAPE | FNM_CASEFOLD) == 0,
                  c.match)
            << c.pattern;
    }
}
