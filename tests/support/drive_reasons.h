// Reasons a test skips over the real drives (ZR_TEST_REAL_DRIVES 1, the
// Windows build), where C: is the machine's own and not a scratch folder.
#ifndef ZR_TESTS_SUPPORT_DRIVE_REASONS_H
#define ZR_TESTS_SUPPORT_DRIVE_REASONS_H

constexpr const char kNeedsScratchDrive[] =
    "names C:\\ paths absolutely, and the real C: is not the scratch folder";

#endif
