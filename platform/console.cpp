// The message box: a fixed frame on standard error.
#include <atomic>
#include <cstdio>
#include <string>

#include "platform/shared.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

std::atomic<PlatformMessageBoxWriter> g_messageBoxWriter{nullptr};

} // namespace

void PlatformSetMessageBoxWriter(PlatformMessageBoxWriter writer) {
    g_messageBoxWriter.store(writer);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    (void)owner;
    (void)type;
    if (!caption)
        caption = "Error"; // the title Win32 shows
    if (!text)
        text = "";
    if (PlatformMessageBoxWriter writer = g_messageBoxWriter.load()) {
        writer(text, caption);
        return IDOK;
    }
    PlatformWriteBoxFrame(text, caption);
    return IDOK;
}

void PlatformBinaryStandardOutput(void) {
    // POSIX streams translate nothing.
}
