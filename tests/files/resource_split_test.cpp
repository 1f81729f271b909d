/*
 * Tests ZR_ResourceSplit, which breaks a resource text into a module, a name and a type given
 * either as a number or as a kept type name. A table of inputs is checked part by part, and a
 * second test probes the longest text the split accepts.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/zropen_internal.h"

namespace {

// One table row: the input text and the parts the split must give back for it.
struct SplitCase {
    const char *input;
    const char *module;
    const char *name;
    uint32_t typeNumber; // when typeName is empty
    const char *typeName;
};

// The table shows the defaults: no name gives "QM" and no type gives 10. A known type word becomes
// a number, such as ICON giving 3, while any other word is kept in typeName. A colon after a
// single drive letter followed by a backslash is part of the module, but "1:x" splits at its
// colon.
TEST(ResourceSplit, Table) {
    const SplitCase cases[] = {
        {"", "", "QM", 10, ""},
        {"::BITMAP", "", "", 2, ""},
        {"lib.dll", "lib.dll", "QM", 10, ""},
        {"lib.dll:LOGO:PNG", "lib.dll", "LOGO", 10, "PNG"},
        {"lib.dll:logo:icon", "lib.dll", "logo", 10, "icon"},
        {"C:\\dir\\lib.dll:LOGO", "C:\\dir\\lib.dll", "LOGO", 10, ""},
        {"C:\\dir\\lib.dll:LOGO:ICON", "C:\\dir\\lib.dll", "LOGO", 3, ""},
        {"C:x", "C:x", "QM", 10, ""},
        {"lib.dll:", "lib.dll", "QM", 10, ""},
        {"lib.dll::", "lib.dll", "", 10, ""},
        {"mod:n:MESSAGETABL", "mod", "n", 11, ""},
        {"mod:n:MESSAGETABLE", "mod", "n", 10, "MESSAGETABLE"},
        {"mod:n:VXD", "mod", "n", 20, ""},
        {"mod:n:ACCELERATOR", "mod", "n", 9, ""},
        {"1:x", "1", "x", 10, ""},
    };
    for (const SplitCase &c : cases) {
        zrresourcename parts;
        ASSERT_TRUE(ZR_ResourceSplit(c.input, &parts)) << c.input;
        EXPECT_STREQ(parts.module, c.module) << c.input;
        EXPECT_STREQ(parts.name, c.name) << c.input;
        EXPECT_STREQ(parts.typeName, c.typeName) << c.input;
        // typeNumber is compared only when no type name is expected, so rows that keep a type word
        // leave the number unchecked.
        if (!c.typeName[0]) {
            EXPECT_EQ(parts.typeNumber, c.typeNumber) << c.input;
        }
    }
}

TEST(ResourceSplit, LongTextIsRefused) {
    zrresourcename parts;
    // 1023 characters still split but 1024 are refused, so 1023 is the longest accepted text.
    EXPECT_TRUE(ZR_ResourceSplit(std::string(1023, 'a').c_str(), &parts));
    EXPECT_FALSE(ZR_ResourceSplit(std::string(1024, 'a').c_str(), &parts));
}

} // namespace
