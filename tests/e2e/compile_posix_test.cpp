// End-to-end runs that stand on the POSIX host: a limit on the program's
// address space (a POSIX resource limit).
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

#if !defined(__SANITIZE_ADDRESS__)
// Memory that cannot be had ends the run with exit code 3 and one line on
// standard error: no box, no .log. (The sanitizer's allocator reserves far
// more address space than the limit allows, so this runs in the plain build.)
TEST(CompileErrors, OutOfMemoryExitsWithThree) {
    ResetWorkFolder();
    std::string big;
    while (big.size() < (96u << 20))
        big += "(1 2 add)                                                      \r\n";
    WriteFile("demo.zrs", big);
    RunResult r = RunCompiler({"demo"}, "w", 64ull << 20);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(Visible(r.out), Visible("\nReading \"demo.zrs\"\n"));
    EXPECT_EQ(r.err, "Out of memory\n");
    EXPECT_FALSE(FileIsThere("demo.log"));
    ResetWorkFolder();
}
#endif

} // namespace
