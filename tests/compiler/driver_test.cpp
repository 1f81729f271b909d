// The driver's pure pieces: comment column and the path of the _line
// records; one item store per file.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/driver.h"
#include "compiler/dynarray.h"
#include "compiler/testing.h"
#include "platform/testing.h"
#include "runtime/zrruntime.h"

namespace {

TEST(CommentColumn, TabsBeforeComment) {
    struct Row {
        std::string line;
        int tabs;
    } rows[] = {
        {"", 10},
        {std::string(37, 'x'), 6},
        {std::string(79, 'x'), 1},
        {std::string(80, 'x'), 0},
        {std::string(100, 'x'), 0},
        {"\t\t" + std::string(30, 'x'), 5}, // each TAB counts 8: 46 wide
        {"x\ty\t\tz", 7},                   // 27 wide
        {"a\tb\t", 8},                      // a TAB last: 18 wide
        {std::string(9, '\t'), 1},          // 72 wide
        {std::string(10, '\t'), 0},
    };
    for (const Row &row : rows)
        EXPECT_EQ(CommentTabCount(row.line.data(), row.line.data() + row.line.size()), row.tabs)
            << row.line.size();
}

// The _line path, for names that exist nowhere (so ".zrs" turns to ".qms").
TEST(LineRecordPathTest, Table) {
    struct Row {
        const char *name;
        const char *cwd;
        const char *path;
    } rows[] = {
        {"nothere.zrs", "C:\\w", "C:\\w\\nothere.qms"},
        {".\\nothere.qms", "C:\\w", "C:\\w\\nothere.qms"},
        {"..\\x\\nothere.qms", "C:\\w", "C:\\x\\nothere.qms"},
        {"sub\\nothere.qms", "C:\\w", "sub\\nothere.qms"},
        {"C:nothere.qms", "C:\\w", "C:nothere.qms"},
        {"nothere.qms", "C:\\", "C:\\\\nothere.qms"},
        {"other.zrc", "C:\\w", "C:\\w\\other.qms"},
        {"other.ZRC", "C:\\w", "C:\\w\\other.qms"},
        {"other", "C:\\w", "C:\\w\\other.qms"},
        {"other.txt", "C:\\w", "C:\\w\\other.txt"},
        {"x.js", "C:\\w", "C:\\w\\x.js"},
        // A dot in a folder name stops ".zrs" being added.
        {"d.d\\other", "C:\\w", "d.d\\other"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(LineRecordPath(row.name, row.cwd), row.path) << row.name;
}

// A scratch source in program form (C: is the host root where the layer
// maps drives; over the real drives the host path is the program's).
static std::string ScratchSource(const char *folder) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(ZR_TEST_SCRATCH) / folder;
    fs::create_directories(dir);
    std::ofstream(dir / "demo.zrs") << "(1 2 add)\r\n";
    std::string windows = (ZR_TEST_REAL_DRIVES ? "" : "C:") + (dir / "demo").string();
    for (char &c : windows)
        if (c == '/')
            c = '\\';
    return windows;
}

// Each file gets a store of its own, made first and freed when it is done.
TEST(CompileFileStore, OneStorePerFile) {
    std::string base = ScratchSource("store");
    uint32_t generation = ZR_ItemsGeneration();
    for (int file = 1; file <= 2; file++) {
        CompileFile((base + ".zrs").c_str(), (base + ".zrc").c_str(), (base + ".log").c_str());
        EXPECT_EQ(ZR_ItemsGeneration(), generation + uint32_t(file));
        EXPECT_EQ(ZR_Items.table, nullptr);
    }
}

// Memory that runs out after the store is made unwinds through CompileFile
// to CompilerMain; the store goes on the way. The switch is aimed at the
// first allocation after the store: a store made once before, so the heap's
// own bookkeeping does not grow, and a second one counts the calls a store
// takes.
TEST(CompileFileStore, FreedWhenMemoryRunsOut) {
    std::string base = ScratchSource("store-oom");
    EXPECT_EXIT(
        {
            ZR_ItemsInit(0);
            unsigned long before = PlatformHeapCallCount();
            ZR_ItemsInit(0);
            unsigned long storeCalls = PlatformHeapCallCount() - before;
            PlatformFailHeapAllocations(storeCalls, ULONG_MAX);
            try {
                CompileFile((base + ".zrs").c_str(), (base + ".zrc").c_str(),
                            (base + ".log").c_str());
            } catch (DynamicArray<char>::exception) {
                exit(ZR_Items.table == nullptr && ZR_Items.highWater == 0 ? 42 : 43);
            }
            exit(44);
        },
        ::testing::ExitedWithCode(42), "");
}

} // namespace
