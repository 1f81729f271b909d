// The frame the box is written in on standard error, the same on every host
// (tests read it).
#include <cstdio>
#include <string>

#include "platform/shared.h"

void PlatformWriteBoxFrame(const char *text, const char *caption) {
    // Whatever the program printed comes before the box.
    fflush(stdout);
    std::string frame = "--- message box ---\ncaption: ";
    frame += caption ? caption : "Error";
    frame += '\n';
    frame += text ? text : "";
    frame += "\n--- end ---\n";
    fwrite(frame.data(), 1, frame.size(), stderr);
    fflush(stderr);
}
