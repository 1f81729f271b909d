// The message box writer seam.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// The text and caption most recently given to Capture. Only g_calls is reset for each row, so the
// strings are checked right after each call.
std::string g_text, g_caption;
int g_calls = 0;

void Capture(const char *text, const char *caption) {
    g_text = text;
    g_caption = caption;
    ++g_calls;
}

TEST(PlatformMessageBox, CaptureSeam) {
    struct Row {
        const char *text;
        const char *caption;
        const char *shownCaption;
    } rows[] = {
        {"a\r\nb", "cap", "cap"},
        {"no caption", nullptr, "Error"},
        {"", "", ""},
        {"\xC9t\xE9", "\xB5", "\xB5"},
    };
    // Sends every message box to Capture and not to the default writer. The nullptr call at the
    // end of the test takes it back out.
    PlatformSetMessageBoxWriter(Capture);
    for (const Row &row : rows) {
        g_calls = 0;
        EXPECT_EQ(IDOK, MessageBoxA(nullptr, row.text, row.caption, MB_OK));
        EXPECT_EQ(1, g_calls);
        EXPECT_EQ(row.text, g_text);
        // A null caption reaches the writer as "Error". An empty caption stays empty, and high
        // bytes pass through unchanged.
        EXPECT_EQ(row.shownCaption, g_caption);
    }
    PlatformSetMessageBoxWriter(nullptr);
}

} // namespace
