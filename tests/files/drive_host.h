// The tests' drive C: per host. Where the layer maps drives
// (ZR_TEST_REAL_DRIVES 0) a scratch folder is made drive C:, and a file in it
// is C:\name to the program; over the real drives (ZR_TEST_REAL_DRIVES 1, the
// Windows build) C: is the machine's own, nothing is mapped, and the program
// names the file by the scratch folder's own path.
#ifndef ZR_TESTS_FILES_DRIVE_HOST_H
#define ZR_TESTS_FILES_DRIVE_HOST_H

#include <algorithm>
#include <string>

// Makes hostRoot drive C: where drives are mapped; the other undoes it.
void EnterTestDrive(const std::string &hostRoot);
void LeaveTestDrive();

// The program's name of the file name (backslashes between folders) below
// the test drive's root hostRoot.
inline std::string TestDrivePath(const std::string &hostRoot, const std::string &name) {
    if (!ZR_TEST_REAL_DRIVES)
        return "C:\\" + name;
    std::string path = hostRoot + "\\" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

#endif
