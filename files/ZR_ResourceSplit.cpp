/*
 * Splits a resource name into module, name and type at its last two colons that are not a drive
 * colon. With no such colon the whole text is the module and the name is "QM". A type found in the
 * alphabetical table becomes its paired number, and any other type is kept as text. Without a type
 * the number stays 10.
 */
#include <cstring>

#include "files/zropen_internal.h"
#include "runtime/zrascii.h"
#include "runtime/zrruntime.h"

namespace {

// Alphabetical, slot 0 empty, as the name table search expects.
const char *const kTypeNames[21] = {
    nullptr,      "ACCELERATOR", "ANICURSOR", "ANIICON",     "BITMAP",    "CURSOR",  "DIALOG",
    "DLGINCLUDE", "FONT",        "FONTDIR",   "GROUPCURSOR", "GROUPICON", "HTML",    "ICON",
    "MENU",       "MESSAGETABL", "PLUGPLAY",  "RCDATA",      "STRING",    "VERSION", "VXD"};
const uint32_t kTypeNumbers[21] = {0,  9,  21, 22, 2,  1,  5,  17, 8,  7, 12,
                                   14, 23, 3,  4,  11, 19, 10, 6,  16, 20};

// The last ':' of text[0, n) that is not a drive colon, or -1.
int64_t LastSplitColon(const char *text, int64_t n) {
    for (int64_t i = n - 1; i >= 0; i--) {
        if (text[i] != ':')
            continue;
        // A colon at index 1 after a letter is a drive colon, so "C:foo" does not split.
        if (i == 1 && ZR_IsAsciiLetter(text[0]))
            return -1;
        return i;
    }
    return -1;
}

} // namespace

bool ZR_ResourceSplit(const char *text, zrresourcename *out) {
    memset(out, 0, sizeof *out);
    out->typeNumber = 10;
    size_t length = strlen(text);
    // Text of at most 1023 bytes fits buffer and every 1024-byte field with its terminator.
    if (length > ZR_OPEN_NAME_MAX)
        return false;
    char buffer[1024];
    memcpy(buffer, text, length + 1);
    int64_t first = LastSplitColon(buffer, int64_t(length));
    const char *type = "";
    if (first < 0) {
        memcpy(out->module, buffer, length + 1);
        strcpy(out->name, "QM");
        return true;
    }
    buffer[first] = 0;
    const char *second = buffer + first + 1;
    // With a second colon, "C:\x.dll:1:ICON" gives module "C:\x.dll", name "1" and type "ICON",
    // and ICON in slot 13 gives 3.
    int64_t split = LastSplitColon(buffer, first);
    if (split >= 0) {
        buffer[split] = 0;
        strcpy(out->name, buffer + split + 1);
        type = second;
    } else {
        strcpy(out->name, second);
        // Only the one-colon form turns an empty name into "QM".
        if (!out->name[0])
            strcpy(out->name, "QM");
    }
    strcpy(out->module, buffer);
    if (type[0]) {
        int64_t slot = ZR_NameTableFind(const_cast<char **>(kTypeNames), 21, type);
        if (slot > 0)
            out->typeNumber = kTypeNumbers[slot];
        else
            strcpy(out->typeName, type);
    }
    return true;
}
