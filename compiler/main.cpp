// Process entry of the compiler.
#if defined(__GLIBC__) || defined(__linux__)
#include <malloc.h>
#endif

#include "compiler/driver.h"
#include "platform/win32.h"
#include "runtime/zrruntime.h"

int main(int argc, char **argv)
{
#if defined(__GLIBC__)
    // A compile allocates and frees a few buffers of megabytes (the source,
    // the listing, the code words, the image). Kept in the C heap rather than
    // mapped afresh each time, their pages are touched once per run instead
    // of faulted in again for every buffer.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    ZR_ClockInit();
    PlatformConvertArgs(&argc, &argv);
    return CompilerMain(argc, argv);
}
