// The running program's own resources and version, compiled into each
// executable from a source the build generates (zr_program_resources).
#pragma once

#include <cstdint>

// A type or name is a number (text null) or text (compared without case).
struct zrprogramresource {
    uint32_t typeNumber;
    const char *typeText;
    uint32_t nameNumber;
    const char *nameText;
    const unsigned char *bytes;
    uint32_t size;
};

struct zrprogramtable {
    const zrprogramresource *entries;
    uint32_t count;
    int hasVersion;      // 0: the program carries no version block
    uint16_t version[4]; // major, minor, build, revision
};

// Defined by the generated source; an executable without one has no
// resources and no version block.
extern const zrprogramtable PlatformProgramTable;
