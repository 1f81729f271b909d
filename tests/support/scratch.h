// Per-test scratch folders on the host.
#ifndef ZR_TESTS_SUPPORT_SCRATCH_H
#define ZR_TESTS_SUPPORT_SCRATCH_H

#include <string>

// Makes root/<suite>.<test> afresh (emptied if a run left it behind) and
// returns its real path; empty when it cannot be made.
std::string FreshTestFolder(const char *root);

// Removes a folder and everything below it, read-only entries included.
void RemoveTree(const std::string &path);

#endif
