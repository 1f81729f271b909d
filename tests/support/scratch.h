// Per-test scratch folders on the host.
#ifndef ZR_TESTS_SUPPORT_SCRATCH_H
#define ZR_TESTS_SUPPORT_SCRATCH_H

#include <string>

// Makes root/<suite>.<test> afresh (emptied if a run left it behind) and
// returns its real path; empty when it cannot be made.
std::string FreshTestFolder(const char *root);

// Removes a folder and everything below it, read-only entries included.
void RemoveTree(const std::string &path);

// Makes a host file read-only (POSIX: mode 0444; Windows: the read-only
// attribute, which std::filesystem does not set there), or gives its owner
// every right back (Windows: clears the attribute). False when it fails.
bool MakeHostReadOnly(const std::string &path);
bool MakeHostWritable(const std::string &path);

// Makes a host folder drive C: where the layer maps drives, until
// UnmapTestDriveC. Over the real drives (the Windows build) C: is the
// machine's own: there is no map, and a call is a test failure (such tests
// skip first).
void MapTestDriveC(const std::string &root);
void UnmapTestDriveC();

#endif
