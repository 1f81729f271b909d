// End-to-end: the compiled script the program writes after the listing,
// where writing it fails or must not happen. The image itself, read back by
// the host's gzip and python3, is in zrc_posix_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "tests/support/scratch.h"

namespace {

TEST(CompiledScript, ReadOnlyZrcIsFailureWriting) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "");
    WriteFile("demo.zrc", "old");
    ASSERT_TRUE(MakeHostReadOnly(WorkFolder() + "/demo.zrc"));
    RunResult r = RunCompiler({"demo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Visible(r.out),
              Visible("\nReading \"demo.zrs\"\n\nWriting \"demo.log\"\nWriting \"demo.zrc\"\n"
                      "\n\nERROR Failure Writing: demo.zrc\n"));
    EXPECT_EQ(Visible(r.err), Visible(BoxFrame("demo.zrc", "ZRCOMP Error Failure Writing\r\n")));
    std::string log, zrc;
    ASSERT_TRUE(ReadFile("demo.log", &log));
    EXPECT_EQ(log, "; demo.zrc\r\n");
    ASSERT_TRUE(ReadFile("demo.zrc", &zrc));
    EXPECT_EQ(zrc, "old");
}

// "disk:demo" asks for files whose names hold a ':', which no Windows name
// may (the gzip step's own handling of such a prefix is a unit test). The
// run stops at the source, and demo.zrc and demo.log, which the prefix
// would otherwise lead to, are never touched.
TEST(CompiledScript, DiskPrefixedArgumentTouchesNoOtherFile) {
    ResetWorkFolder();
    WriteFile("demo.zrs", "(1 2 add)\r\n");
    WriteFile("demo.zrc", "old");
    RunResult r = RunCompiler({"disk:demo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Visible(r.out),
              Visible("\nReading \"disk:demo.qms\"\n\n\nERROR Failure Opening: disk:demo.qms\n"));
    std::string zrc;
    ASSERT_TRUE(ReadFile("demo.zrc", &zrc));
    EXPECT_EQ(zrc, "old");
    EXPECT_FALSE(FileIsThere("demo.log"));
}

} // namespace
