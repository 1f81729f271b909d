// Process entry of the compiler.
#include "compiler/driver.h"
#include "platform/win32.h"
#include "runtime/zrruntime.h"

int main(int argc, char **argv) {
    ZR_ClockInit();
    PlatformConvertArgs(&argc, &argv);
    // A run is the only writer of its folders: each is listed once.
    PlatformKeepFolderListings(true);
    return CompilerMain(argc, argv);
}
