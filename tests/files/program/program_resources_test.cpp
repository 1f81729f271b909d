// The running program's own resources and version block. This binary is
// built with a table of five entries and the version 5.2.31.7.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/zrfile.h"
#include "platform/win32.h"
#include "runtime/zrruntime.h"
#include "tests/files/open_fixture.h"

namespace {

// Returns "<no bytes>" when loading or locking fails, so such a failure shows up as a mismatch in
// the caller's expectation rather than a null dereference.
std::string Bytes(HMODULE module, HRSRC found) {
    DWORD size = SizeofResource(module, found);
    HGLOBAL global = LoadResource(module, found);
    const char *bytes = static_cast<const char *>(global ? LockResource(global) : nullptr);
    return bytes ? std::string(bytes, size) : "<no bytes>";
}

TEST(ProgramResourceTest, NullModuleLooksUpTheCompiledInTable) {
    // Each row is one FindResourceA call on the program's own table, naming the resource by text,
    // by "#n" or by MAKEINTRESOURCEA(n).
    struct Row {
        LPCSTR name;
        LPCSTR type;
        const char *expected; // null: not found
        DWORD lastError;
    };
    // The rows show names compared without case ("qm" finds QM) and the type "#10" read as the
    // number 10, just like MAKEINTRESOURCEA(10).
    const Row rows[] = {
        {"QM", MAKEINTRESOURCEA(10), "qm-data", 0},
        {"qm", "#10", "qm-data", 0},
        {"", MAKEINTRESOURCEA(2), "bm-empty", 0},
        {MAKEINTRESOURCEA(7), MAKEINTRESOURCEA(10), "seven", 0},
        {"#7", MAKEINTRESOURCEA(10), "seven", 0},
        {"logo", "png", "png-1", 0},
        {"LOGO", MAKEINTRESOURCEA(3), "icon-1", 0},
        // Text "ICON" is not type 3, and "7" is text, not the number 7.
        {"LOGO", "ICON", nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"7", MAKEINTRESOURCEA(10), nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"NONE", MAKEINTRESOURCEA(10), nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"QM", MAKEINTRESOURCEA(16), nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"", "GIF", nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected ? row.expected : "not found");
        // Cleared first, so a failed lookup must set the code itself rather than leave a stale
        // one.
        SetLastError(0);
        HRSRC found = FindResourceA(nullptr, row.name, row.type);
        if (!row.expected) {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(GetLastError(), row.lastError);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(Bytes(nullptr, found), row.expected);
    }
}

class ProgramOpenTest : public OpenTest {};

TEST_F(ProgramOpenTest, EmptyModuleOpensTheProgramsResources) {
    struct Row {
        const char *name;
        const char *expected; // null: no FILE
    };
    // Names take the form resource:module:name:type, and an empty module means the program. With
    // name and type left out, the open yields the same bytes as name QM of type 10; "BITMAP" and
    // "#2" both reach the entry found as type 2 above.
    const Row rows[] = {
        {"resource:", "qm-data"},        {"resource:::BITMAP", "bm-empty"},
        {"resource::#7", "seven"},       {"resource:::#2", "bm-empty"},
        {"resource::LOGO:PNG", "png-1"}, {"resource::LOGO:ICON", "icon-1"},
        {"resource::NONE", nullptr},     {"resource:::GIF", nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        zrvalue file = ZR_FileOpenSource(nullptr, row.name);
        if (!row.expected) {
            EXPECT_EQ(file, 0u);
            continue;
        }
        ASSERT_TRUE(ZR_IsFileItem(file));
        zrfile *f = ZR_FileItemGet(file);
        // A resource opens as an in-memory FILE of known size, positioned at its start and without
        // a name.
        EXPECT_EQ(f->inMemory, 1);
        EXPECT_EQ(f->sizeKnown, 1);
        EXPECT_EQ(f->size, int64_t(strlen(row.expected)));
        EXPECT_EQ(f->pos, 0);
        EXPECT_TRUE(ZR_ValueIsNull(f->name));
        EXPECT_EQ(ReadAllFrom(file), row.expected);
        ZR_FileClose(file);
        ZR_ItemRelease(file);
    }

    // The checked open lower-cases the whole name: text names still match,
    // but "icon" is text and no longer type 3.
    uint32_t code = 0;
    // After lower-casing, "logo" and "png" still match the text keys LOGO and PNG.
    zrvalue file =
        ZR_FileOpenChecked(nullptr, "resource::LOGO:PNG", nullptr, ZR_FileKindData, &code);
    ASSERT_TRUE(ZR_IsFileItem(file));
    EXPECT_EQ(ReadAllFrom(file), "png-1");
    ZR_FileClose(file);
    ZR_ItemRelease(file);
    code = 0;
    EXPECT_EQ(ZR_FileOpenChecked(nullptr, "resource::LOGO:ICON", nullptr, ZR_FileKindData, &code),
              0u);
    // Failure code 9 for a name that finds nothing.
    EXPECT_EQ(code, 9u);
}

TEST(ProgramVersionTest, ExecutableVersionIsTheCompiledInOne) {
    uint32_t major = 0, minor = 0, build = 0, revision = 0;
    ZR_ExeGetVersion(&major, &minor, &build, &revision);
    EXPECT_EQ(major, 5u);
    EXPECT_EQ(minor, 2u);
    EXPECT_EQ(build, 31u);
    EXPECT_EQ(revision, 7u);
    VARIANT variant;
    // Filled with 0x5A so that any field the call leaves unset shows up.
    memset(&variant, 0x5A, sizeof variant);
    ZR_ExeVersionVariant(&variant);
    EXPECT_EQ(variant.vt, VT_I4);
    // Packed as major * 1000000 + minor * 10000 + build * 100 + revision: 5000000 + 20000 + 3100 +
    // 7 = 5023107.
    EXPECT_EQ(variant.lVal, 5023107);
}

// The block is built for the program's file under any name that reaches it.
TEST(ProgramVersionTest, BlockForTheProgramUnderAnotherName) {
    char exe[4096];
    // readlink does not terminate its output, so one byte is kept free for the terminator written
    // next.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    std::string link = ZR_TEST_SCRATCH "_self";
    // A link left over from an earlier run would make symlink fail.
    unlink(link.c_str());
    ASSERT_EQ(symlink(exe, link.c_str()), 0);
    // Host absolute paths outside C: are reached through Z:.
    std::string program = "Z:" + link;
    for (char &c : program)
        if (c == '/')
            c = '\\';
    DWORD size = GetFileVersionInfoSizeA(program.c_str(), nullptr);
    // 92 bytes: a 40-byte header holding the key and its padding, then the 52-byte fixed part.
    ASSERT_EQ(size, 92u);
    std::vector<uint8_t> block(size, 0xEE);
    ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, size, block.data()));
    unlink(link.c_str());

    // wLength, wValueLength, wType, then the key in UTF-16 and padding to 40.
    const uint8_t head[] = {92, 0, 52, 0, 0, 0};
    EXPECT_EQ(memcmp(block.data(), head, sizeof head), 0);
    std::string key;
    // The key units sit at bytes 6 to 37: "VS_VERSION_INFO" is 15 characters plus a terminating
    // zero, 16 units of 2 bytes each, and every high byte is zero.
    for (size_t i = 6; i < 38; i += 2) {
        EXPECT_EQ(block[i + 1], 0);
        key += char(block[i]);
    }
    EXPECT_EQ(key, std::string("VS_VERSION_INFO", 16));
    // Bytes 38 and 39 pad the header to 40, a multiple of 4, where the fixed part starts.
    EXPECT_EQ(block[38], 0);
    EXPECT_EQ(block[39], 0);

    LPVOID value = nullptr;
    UINT length = 0;
    // The root query "\\" returns a pointer into the block itself, at the fixed part.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    EXPECT_EQ(value, block.data() + 40);
    ASSERT_EQ(length, 52u);
    uint32_t fixed[13];
    memcpy(fixed, value, sizeof fixed);
    // The signature and structure version come first. File and product versions then follow as two
    // words each: major << 16 | minor = 0x00050002 and build << 16 | revision = 0x001F0007 (31 =
    // 0x1F). The remaining words stay zero.
    const uint32_t expected[13] = {0xFEEF04BDu,
                                   0x00010000u,
                                   0x00050002u,
                                   0x001F0007u,
                                   0x00050002u,
                                   0x001F0007u,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(fixed[i], expected[i]) << i;
}

// Another file is read as a module, not taken for the program.
TEST(ProgramVersionTest, OtherFilesAreNotTheProgram) {
    std::string other = ZR_TEST_SCRATCH "_other";
    FILE *f = fopen(other.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("not a module", f);
    fclose(f);
    std::string program = "Z:" + other;
    for (char &c : program)
        if (c == '/')
            c = '\\';
    SetLastError(0);
    // A file without a module header yields no block, and it reports the resource-type error
    // rather than a format error.
    EXPECT_EQ(GetFileVersionInfoSizeA(program.c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    unlink(other.c_str());
}

} // namespace
