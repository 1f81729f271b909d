// Taking a name apart: the part that the searches look at (a URL's query is
// left out), the file-name part and the extension.
#include <cstring>

#include "runtime/zrruntime.h"

uint64_t ZR_UrlPathLength(const char *name) {
    if (!name)
        return 0;
    // A '?' is only a query mark in a URL; in a plain name it is a character.
    const char *query = strchr(name, '?');
    if (query && strstr(name, "://"))
        return uint64_t(query - name);
    return strlen(name);
}

char *ZR_PathFileName(const char *name) {
    if (!name)
        return nullptr;
    uint64_t len = ZR_UrlPathLength(name);
    // '/' wins over '\' wherever they stand: dir/sub\file gives sub\file.
    static const char separators[] = {'/', '\\', ':'};
    for (char sep : separators) {
        const void *last = ZR_MemRChr(name, sep, len);
        if (last)
            return const_cast<char *>(static_cast<const char *>(last)) + 1;
    }
    return const_cast<char *>(name);
}

char *ZR_PathExtension(const char *name) {
    // The search runs to the end of the whole text, query included.
    return ZR_StrRChrSafe(ZR_PathFileName(name), '.');
}
