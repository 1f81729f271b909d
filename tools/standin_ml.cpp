// Test-only stand-in for the assembler: checks its input, keeps a copy of it
// beside it as <input>.seen and writes a fixed object, or fails when ml.fail
// lies in its folder.
#include <cstdio>
#include <cstring>

#include "tools/standin.h"

int main(int argc, char **argv) {
    std::string folder = StandInSetUp(argc, argv);
    StandInRecord(folder, argc, argv);
    std::string object, input;
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "/Fo", 3) == 0)
            object = argv[i] + 3;
        else if (argv[i][0] != '/') {
            input = argv[i];
            ++inputs;
        }
    }
    if (object.empty() || inputs != 1) {
        printf("ml: bad arguments\r\n");
        return 1;
    }
    std::string text;
    if (!StandInRead(input, &text)) {
        StandInCannotOpen("ml", input);
        return 1;
    }
    StandInWrite(input + ".seen", text);
    if (StandInFailRequested(folder, "ml.fail"))
        return 1;
    if (!StandInWrite(object, "standin object\r\n")) {
        StandInCannotOpen("ml", object);
        return 1;
    }
    return 0;
}
