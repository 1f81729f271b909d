// The _line path of an existing source, with drive C: mapped to a scratch
// folder by the host layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/driver.h"
#include "platform/testing.h"
#include "tests/support/scratch.h"

namespace {

// An existing source keeps ".zrs". C: is a fresh scratch folder, so the
// current directory C:\linepath holds no dot wherever the tests run (a dot
// in a folder name would stop ".zrs" being added).
TEST(LineRecordPathTest, ExistingZrsKept) {
    std::string root = FreshTestFolder(ZR_TEST_SCRATCH);
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/linepath");
    std::ofstream(root + "/linepath/demo.zrs") << "(1)\r\n";
    PlatformSetDriveRoot('C', root.c_str());
    const std::string windows = "C:\\linepath";
    EXPECT_EQ(LineRecordPath("demo.zrs", windows.c_str()), windows + "\\demo.zrs");
    EXPECT_EQ(LineRecordPath("demo.zrc", windows.c_str()), windows + "\\demo.zrs");
    EXPECT_EQ(LineRecordPath("DEMO.ZRS", windows.c_str()), windows + "\\DEMO.ZRS");
    PlatformResetDriveMap();
    RemoveTree(root);
}

} // namespace
