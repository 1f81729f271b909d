// The gzip step of the compiled script, through our gzip writer.
#include <string>

#include "compiler/zrc.h"
#include "files/zrgzip.h"

bool GzipFile(const char *path, const void *bytes, uint64_t size)
{
    // The write open drops "disk:" whole, so the stream replaces exactly
    // the file the image went to, whatever prefix the path itself carries.
    std::string name = std::string("disk:") + path;
    zrgzwriter *writer = ZR_GzipOpen(name.c_str(), "wb9");
    if (!writer)
        return false;
    bool ok = ZR_GzipWrite(writer, bytes, size);
    return ZR_GzipClose(writer) && ok;
}
