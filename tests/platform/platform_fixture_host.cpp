// The fixture's host part over the POSIX layer: the scratch folder is
// mapped as drive C:.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/testing.h"
#include "platform_fixture.h"

// C: is mapped to croot_ before entering work_, so the working folder's program path is C:\w from
// the start.
void PlatformFolderTest::EnterWork() {
    PlatformSetDriveRoot('C', croot_.c_str());
    ASSERT_EQ(0, chdir(work_.c_str()));
}

// savedCwd_ stays empty when SetUp stopped before saving it; then only the drive map is reset.
void PlatformFolderTest::LeaveWork() {
    if (!savedCwd_.empty()) {
        EXPECT_EQ(0, chdir(savedCwd_.c_str()));
    }
    PlatformResetDriveMap();
}

void PlatformFolderTest::MakeReadOnly(const std::string &path) {
    ASSERT_EQ(0, chmod(path.c_str(), 0444)) << path;
}

// A missing folder gives an empty list; sorting makes comparisons with fixed vectors independent
// of readdir's order.
std::vector<std::string> PlatformFolderTest::HostNames(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (struct dirent *e = readdir(dir)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}
