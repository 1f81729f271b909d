// The gzip step of the compiled script.
#include "compiler/driver.h"
#include "compiler/zrc.h"

bool GzipFile(const char *path, const void *bytes, uint64_t size)
{
    (void)bytes;
    (void)size;
    // The gzip writer over the file layer is not part of this build yet.
    ReportFatal("Compression not available", path);
}
