// The tests' drive C: over the real drives: there is no map to set, and the
// tests name their files by the scratch folder's own path.
#include "tests/files/drive_host.h"

void EnterTestDrive(const std::string &) {}

void LeaveTestDrive() {}
