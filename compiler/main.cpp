// Process entry of the compiler.
#include "compiler/driver.h"
#include "platform/win32.h"
#include "runtime/zrruntime.h"

int main(int argc, char **argv) {
    ZR_ClockInit();
    PlatformConvertArgs(&argc, &argv);
    return CompilerMain(argc, argv);
}
