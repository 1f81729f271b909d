// The fixture's host part over the real drives: the working directory is
// the scratch folder's "w", set through Windows itself, as are the read-only
// attribute and the listing.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "tests/platform/platform_fixture.h"

void PlatformFolderTest::EnterWork() {
    ASSERT_TRUE(SetCurrentDirectoryA(work_.c_str())) << work_ << " error " << GetLastError();
}

void PlatformFolderTest::LeaveWork() {
    if (!savedCwd_.empty()) {
        EXPECT_TRUE(SetCurrentDirectoryA(savedCwd_.c_str())) << savedCwd_;
    }
}

void PlatformFolderTest::MakeReadOnly(const std::string &path) {
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;
}

// Names in the ANSI code page, as the layer's callers see them.
std::vector<std::string> PlatformFolderTest::HostNames(const std::string &folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (strcmp(data.cFileName, ".") != 0 && strcmp(data.cFileName, "..") != 0)
            names.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}
