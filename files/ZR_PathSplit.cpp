// Splitting a path into its folder and its last name.
#include <cstring>

#include "files/zrfile.h"

void ZR_PathSplit(const char *path, char *dir, int64_t dirSize, char *file, int64_t fileSize) {
    ZR_StrCopyN(dir, path, dirSize);
    // A backslash wins over any slash, and a colon counts only when there is neither: "C:\a\b.txt"
    // gives "C:\a\" and "b.txt".
    char *sep = strrchr(dir, '\\');
    if (!sep)
        sep = strrchr(dir, '/');
    if (!sep)
        sep = strrchr(dir, ':');
    if (sep) {
        ZR_StrCopyN(file, sep + 1, fileSize);
        sep[1] = '\0';
        return;
    }
    // "." and ".." stay as the folder with an empty name; any other text without a separator
    // becomes the name.
    if (strcmp(dir, ".") == 0 || strcmp(dir, "..") == 0) {
        if (fileSize > 0)
            file[0] = '\0';
        return;
    }
    ZR_StrCopyN(file, dir, fileSize);
    if (dirSize > 0)
        dir[0] = '\0';
}

void ZR_PathAddSlash(char *text, int64_t size) {
    size_t n = strlen(text);
    // A trailing '/' still gets a backslash appended.
    if (n == 0 || text[n - 1] == '\\' || text[n - 1] == ':')
        return;
    ZR_StrCatN(text, "\\", size);
}
