// Process entry of the compiler.
#include "compiler/driver.h"
#include "platform/win32.h"

int main(int argc, char **argv)
{
    PlatformConvertArgs(&argc, &argv);
    return CompilerMain(argc, argv);
}
