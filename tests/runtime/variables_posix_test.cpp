// Variables against the host: the environment as printenv reads it, and
// pointer text running into a page mapped without access.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "instance_fixture.h"
#include "tests/support/run_program.h"

namespace {

using Variables = InstanceFixture;

// Sets the variable in this process's environment, then starts printenv, so the expected text
// comes from the environment the child process sees.
TEST_F(Variables, EnvironmentAgreesWithPrintenv) {
    setenv("ZR_T_PRINTENV", "value with spaces", 1);
    ProgramRun printenv = RunProgram({"printenv", "ZR_T_PRINTENV"});
    ASSERT_EQ(printenv.exitCode, 0);
    std::string expected = printenv.out;
    // printenv ends its output with a newline, so "value with spaces\n" is cut back to "value with
    // spaces"; an output made only of newlines makes find_last_not_of return npos, and npos + 1
    // wraps to 0, which erases everything.
    expected.erase(expected.find_last_not_of('\n') + 1);
    // The name is asked for in lower case, so the equality also checks that this lookup finds the
    // upper-case variable.
    zrvalue got = ZR_EnvVarGet(&inst, "zr_t_printenv", 0);
    EXPECT_EQ(Text(got), expected);
    ZR_ItemRelease(got);
    unsetenv("ZR_T_PRINTENV");
}

TEST_F(Variables, PointerText) {
    long page = sysconf(_SC_PAGESIZE);
    // Two pages: the first stays readable and holds "hello", the second is made inaccessible just
    // below.
    char *area = static_cast<char *>(mmap(nullptr, size_t(page) * 2, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(area + page, size_t(page), PROT_NONE), 0);
    strcpy(area, "hello");
    // The last 8 bytes of the readable page, filled with 'z' and no terminator, so a search for
    // the zero byte has to run into the PROT_NONE page.
    char *tail = area + page - 8;
    memset(tail, 'z', 8); // runs into the unreadable page without a zero byte

    zrvalue good = ZR_ItemAddUniq("p1", 2, ZR_TYPE_POINTER, 0);
    // p2 is the only item here that never gets a memory address.
    zrvalue zero = ZR_ItemAddUniq("p2", 2, ZR_TYPE_POINTER, 0);
    zrvalue bad = ZR_ItemAddUniq("p3", 2, ZR_TYPE_MEMBUF, 0);
    RecordingHooksSetMemoryAddress(good, uint64_t(uintptr_t(area)));
    RecordingHooksSetMemoryAddress(bad, uint64_t(uintptr_t(tail)));
    RecordingHooksReset();
    zrvalue text = ZR_VarEvaluate(&inst, good, 1);
    EXPECT_EQ(Text(text), "hello");
    EXPECT_EQ(Refs(text), 1);
    ZR_ItemRelease(text);
    EXPECT_EQ(ZR_VarEvaluate(&inst, zero, 1), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_VarEvaluate(&inst, bad, 1), ZR_NULL_HANDLE);
    EXPECT_EQ(ZR_VarEvaluate(&inst, bad, 0), ZR_NULL_HANDLE);
    // All three evaluations return the null handle, but only two codes are recorded.
    EXPECT_EQ(RecordedErrorCodes(), (std::vector<int32_t>{-18, -18}));
    EXPECT_TRUE(ZR_GetItemType(bad) == ZR_TYPE_MEMBUF); // the caller's value untouched
    // A limit of 4096 from tail reaches past the end of the readable page, while a limit of 8
    // stops exactly at its end.
    EXPECT_TRUE(IsBadStringPtrA(tail, 4096));
    EXPECT_FALSE(IsBadStringPtrA(tail, 8)); // the readable part alone
    EXPECT_TRUE(IsBadStringPtrA(nullptr, 1));
    munmap(area, size_t(page) * 2);
    for (zrvalue v : {good, zero, bad})
        ZR_ItemRelease(v);
}

} // namespace
