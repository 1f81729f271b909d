// Device names on Windows: a source, a merged file or a response file that
// names a device is refused before it is opened, since opening one may wait
// for ever. The name without its extension is the device, in any case,
// blanks before the dot included. (Elsewhere these are ordinary names:
// HostileRun.DeviceNamesAreFiles.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

TEST(WindowsRun, DeviceNamesAreNoInput) {
    struct Row {
        std::vector<std::string> arguments;
        std::string merged; // a scriptmerge in demo.zrs, or none
        std::string reportEnd;
    } rows[] = {
        {{"nul.zrs"}, "", "\n\nERROR Source Is A Device: nul.zrs\n"},
        {{"AUX.zrs"}, "", "\n\nERROR Source Is A Device: AUX.zrs\n"},
        {{"com1.qms"}, "", "\n\nERROR Source Is A Device: com1.qms\n"},
        {{"aux.data.zrs"}, "", "\n\nERROR Source Is A Device: aux.data.zrs\n"},
        {{"CONOUT$.zrs"}, "", "\n\nERROR Source Is A Device: CONOUT$.zrs\n"},
        {{"demo"}, "aux", "\n\nERROR Source Is A Device: aux.zrs\n"},
        {{"demo"}, "lpt9.txt", "\n\nERROR Source Is A Device: lpt9.txt\n"},
        {{"demo"}, "sub\\Con .zrs", "\n\nERROR Source Is A Device: sub\\Con .zrs\n"},
        {{"@nul"}, "", "'@' FILE IS A DEVICE!\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.arguments[0] + " " + row.merged);
        ResetWorkFolder();
        std::string merge = row.merged.empty() ? "" : "scriptmerge '" + row.merged + "'\r\n";
        WriteFile("demo.zrs", merge + "text a\r\n");
        RunResult r = RunCompiler(row.arguments);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(EndsWith(r.out, row.reportEnd)) << Visible(r.out);
        EXPECT_FALSE(FileIsThere("demo.zrc"));
    }
}

} // namespace
