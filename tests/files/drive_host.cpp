// The tests' drive C: over the POSIX layer: the scratch folder is mapped.
#include "tests/files/drive_host.h"

#include "platform/testing.h"

void EnterTestDrive(const std::string &hostRoot) {
    PlatformSetDriveRoot('C', hostRoot.c_str());
}

void LeaveTestDrive() {
    PlatformResetDriveMap();
}
