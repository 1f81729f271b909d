// The scan of the player's build folder and the planning of the texts, over
// folders of 256 to 4096 module pairs: the time per module should stay flat.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "compiler/modular.h"
#include "compiler/testing.h"
#include "platform/testing.h"

// The function creates a scratch folder holding Morvenlith/Release with two empty .obj files per
// module, one prefixed no_ and one prefixed yes_, so 256 modules give 512 files. A file that fails
// to open is skipped.
static std::string MakeFolder(int modules) {
    char pattern[] = "/tmp/zrbench_modular_XXXXXX";
    std::string root = mkdtemp(pattern);
    std::string release = root + "/Morvenlith/Release";
    mkdir((root + "/Morvenlith").c_str(), 0777);
    mkdir(release.c_str(), 0777);
    for (int i = 0; i < modules; i++) {
        char name[64];
        for (const char *prefix : {"no_", "yes_"}) {
            // The number is zero-padded to five digits, so module 42 becomes m00042.
            snprintf(name, sizeof name, "%s/%sm%05d.obj", release.c_str(), prefix, i);
            int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
                close(fd);
        }
    }
    return root;
}

static void BM_ScanAndPlan(benchmark::State &state) {
    int modules = (int)state.range(0);
    std::string root = MakeFolder(modules);
    // Drive C is mapped to the scratch root, so the scan's program paths land in the generated
    // folder. The mapping is reset after the loop.
    PlatformSetDriveRoot('C', root.c_str());
    for (auto _ : state) {
        // Each round resets the compiler run before the scan. The timed work then goes in order:
        // scan, mark command 0 used, apply module rules, then plan.
        ResetCompilerRun();
        std::string message, detail;
        if (!ScanBuildDirectory(&message, &detail))
            state.SkipWithError(message.c_str());
        MarkCommandUsed(0);
        ApplyModuleRules();
        zrbuildplan plan = PlanModularBuild();
        benchmark::DoNotOptimize(plan.responseText.data());
    }
    // Reporting the module count lets the library fit the growth across the three sizes.
    state.SetComplexityN(modules);
    PlatformResetDriveMap();
    std::error_code error;
    std::filesystem::remove_all(root, error);
}
// A multiplier of 4 from 256 to 4096 runs 256, 1024 and 4096 modules.
BENCHMARK(BM_ScanAndPlan)->RangeMultiplier(4)->Range(256, 4096)->Complexity();
