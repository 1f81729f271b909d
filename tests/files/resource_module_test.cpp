// "resource:" opens from module files, and the reader's refusal of damaged
// images.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/files/file_fixture.h"
#include "tests/files/pe_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

namespace {

// One resource of the named type PNG, one of type 3 and three of type 10, listed in tree order.
// PNG comes before the numbered types, and within type 10 the named LOGO and QM come before number
// 7.
std::vector<PeResource> LibResources() {
    return {
        {{"PNG", 0}, {"LOGO", 0}, "lib-png"}, {{"", 3}, {"LOGO", 0}, "lib-icon"},
        {{"", 10}, {"LOGO", 0}, "lib-rc"},    {{"", 10}, {"QM", 0}, "lib-qm"},
        {{"", 10}, {"", 7}, "lib-seven"},
    };
}

// ASSERT_NE returns early from this void function on failure. An empty vector produces an empty
// file, which the truncation loop uses at n = 0.
void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

class ResourceModuleTest : public OwnDriveTest {
  protected:
    void SetUp() override {
        OwnDriveTest::SetUp();
        if (HasFatalFailure())
            return;
        // A folder left by an interrupted run would otherwise make create_directory fail.
        RemoveTree(Host("dir"));
        std::error_code ec;
        ASSERT_TRUE(std::filesystem::create_directory(Host("dir"), ec)) << ec.message();
        WriteBytes(Host("dir/lib.dll"), BuildPe(LibResources()));
        // The current folder moves into dir so that relative module names such as "lib.dll" and
        // "lib" reach the image; TearDown restores it before removing dir.
        saved_ = std::filesystem::current_path(ec);
        ASSERT_FALSE(ec) << ec.message();
        std::filesystem::current_path(Host("dir"), ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
        EXPECT_FALSE(ec) << ec.message();
        RemoveTree(Host("dir"));
        RemoveTree(root_);
        FileTest::TearDown();
    }

    // The bytes of a resource found through the layer, or "<none>".
    static std::string Lookup(const char *module, LPCSTR name, LPCSTR type) {
        // The module is loaded as a data file and freed before returning, so the damage test can
        // rewrite the file between lookups.
        HMODULE m = LoadLibraryExA(module, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!m)
            return "<no module " + std::to_string(GetLastError()) + ">";
        std::string out = "<none>";
        if (HRSRC found = FindResourceA(m, name, type)) {
            const char *bytes = static_cast<const char *>(LockResource(LoadResource(m, found)));
            out.assign(bytes, SizeofResource(m, found));
        }
        EXPECT_TRUE(FreeLibrary(m));
        return out;
    }

    std::filesystem::path saved_;
};

std::string FileText(zrvalue file) {
    if (!ZR_IsFileItem(file))
        return "<no file>";
    // Sized by the FILE's reported size, then cut back to what the read actually returned.
    std::string out(size_t(ZR_FileGetSize(file)), '\0');
    out.resize(size_t(ZR_FileRead(file, &out[0], int64_t(out.size()))));
    return out;
}

TEST_F(ResourceModuleTest, OpensFindResourcesOfModuleFiles) {
    struct Row {
        std::string name;
        const char *expected; // null: no FILE
    };
    // Leaving out the type gives type 10 (LOGO yields lib-rc), leaving out the name gives QM, a
    // bare "lib" gains ".dll", and paths and names match without case.
    const Row rows[] = {
        {"resource:lib.dll:LOGO:PNG", "lib-png"},
        {"resource:" + Drive("dir\\lib.dll") + ":LOGO", "lib-rc"},
        {"resource:" + Drive("dir\\lib.dll") + ":LOGO:ICON", "lib-icon"},
        {"resource:lib.dll", "lib-qm"},
        {"resource:lib", "lib-qm"},
        {"resource:lib.:QM", nullptr}, // a trailing '.': the file "lib", no extension
        {"resource:lib.dll:#7", "lib-seven"},
        {"resource:" + Drive("DIR\\LIB.DLL") + ":logo:png", "lib-png"},
        {"resource:C:x", nullptr},
        {"resource:lib.dll:NOPE", nullptr},
        {"resource:lib.dll:LOGO:GIF", nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        zrvalue file = ZR_FileOpenSource(nullptr, row.name.c_str());
        if (!row.expected) {
            EXPECT_EQ(file, 0u);
            continue;
        }
        ASSERT_TRUE(ZR_IsFileItem(file));
        zrfile *f = ZR_FileItemGet(file);
        EXPECT_EQ(f->inMemory, 1);
        EXPECT_EQ(f->sizeKnown, 1);
        EXPECT_EQ(f->pos, 0);
        EXPECT_EQ(FileText(file), row.expected);
        ZR_FileClose(file);
        ZR_ItemRelease(file);
    }

    // The checked open lower-cases the whole name: only text compared
    // without case still finds anything, and "icon" is text, not type 3.
    uint32_t code = 0;
    // Lower-cased "icon" is text, and no type has that text, so the open fails with code 9.
    EXPECT_EQ(
        ZR_FileOpenChecked(nullptr, "resource:lib.dll:LOGO:ICON", nullptr, ZR_FileKindData, &code),
        0u);
    EXPECT_EQ(code, 9u);
    code = 0;
    // Lower-cased "logo" still matches LOGO of type 10, the default type.
    zrvalue file =
        ZR_FileOpenChecked(nullptr, ("resource:" + Drive("DIR\\LIB.DLL") + ":Logo").c_str(),
                           nullptr, ZR_FileKindData, &code);
    EXPECT_EQ(FileText(file), "lib-rc");
    ZR_FileClose(file);
    ZR_ItemRelease(file);
}

// Names are stored in UTF-16 and asked for in Windows-1252: the characters
// that the code page puts at 0x80-0x9F are found in either case, and a C1
// control stored in a name is no byte of the code page at all.
TEST_F(ResourceModuleTest, NamesInTheCodePagesUpperHalf) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "Windows widens the name with the system's ANSI code page, which under "
                        "Wine in the C locale is not Windows-1252";
    // Stored names in UTF-8 (0x4D is 'M', 0x43 is 'C').
    const std::vector<PeResource> stored = {
        {{"", 10}, {"\xC5\x92\x4D", 0}, "oe"},          // U+0152
        {{"", 10}, {"\xE2\x82\xAC\x4D", 0}, "euro"},    // U+20AC
        {{"", 10}, {"\xC5\xB8\x4D", 0}, "y-diaeresis"}, // U+0178
        {{"", 10}, {"\xC2\x80\x43", 0}, "c1"},          // U+0080
        {{"", 10}, {"\xC3\x89\x4D", 0}, "e-acute"},     // U+00C9
    };
    // Names go through PeUnitsOfUtf8, so "\xE2\x82\xAC\x4D" is stored as the units 0x20AC, 0x004D.
    WriteBytes(Host("dir/cp.dll"), BuildPe(stored));
    struct Row {
        const char *name;
        const char *expected;
    };
    // These are Windows-1252 bytes: 0x8C/0x9C are Œ/œ, 0x80 is €, 0x9F/0xFF are Ÿ/ÿ and 0xC9/0xE9
    // are É/é, each paired with 'M' or 'm' to check case-blind matching. Byte 0x80 stands for €
    // rather than U+0080, and 0x81 has no character, so neither reaches the stored C1 name.
    const Row rows[] = {
        {"\x8C\x4D", "oe"},      {"\x9C\x6D", "oe"},          {"\x80\x4D", "euro"},
        {"\x80\x6D", "euro"},    {"\x9F\x4D", "y-diaeresis"}, {"\xFF\x6D", "y-diaeresis"},
        {"\xC9\x4D", "e-acute"}, {"\xE9\x6D", "e-acute"},     {"\x80\x43", "<none>"},
        {"\x81\x43", "<none>"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Lookup("cp.dll", row.name, MAKEINTRESOURCEA(10)), row.expected);
    }
}

TEST_F(ResourceModuleTest, ModuleLoadErrors) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "the error codes of the layer's own module reader; Wine's loader answers "
                        "2 for a missing folder, 5 for a folder and 193 after a missing type";
    // A readable file that is not a module image; the bare name "text" reaches it through the
    // added ".dll", as its ERROR_BAD_EXE_FORMAT row shows.
    Write("dir/text.dll", "just some text, long enough to hold an e_lfanew field......");
    std::error_code ec;
    ASSERT_TRUE(std::filesystem::create_directory(Host("dir/folder.dll"), ec)) << ec.message();
    struct Row {
        std::string name;
        DWORD error;
    };
    // A missing file in an existing folder gives file-not-found, a missing folder gives
    // path-not-found, and a folder in place of the file gives ERROR_MOD_NOT_FOUND.
    const Row rows[] = {
        {"missing.dll", ERROR_FILE_NOT_FOUND},
        {Drive("dir\\missing.dll"), ERROR_FILE_NOT_FOUND},
        {Drive("nodir\\missing.dll"), ERROR_PATH_NOT_FOUND},
        {Drive("dir\\folder.dll"), ERROR_MOD_NOT_FOUND},
        {"text", ERROR_BAD_EXE_FORMAT},
        {Drive("dir\\text.dll"), ERROR_BAD_EXE_FORMAT},
    };
    for (const Row &row : rows) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryExA(row.name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr)
            << row.name;
        EXPECT_EQ(GetLastError(), row.error) << row.name;
    }
    HMODULE m = LoadLibraryExA("lib", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m, nullptr);
    // An absent type and an absent name in a loaded module report different errors.
    EXPECT_EQ(FindResourceA(m, "LOGO", "GIF"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(FindResourceA(m, "NONE", MAKEINTRESOURCEA(10)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(m));
    // A second free of the same handle fails with ERROR_INVALID_HANDLE, and the freed handle finds
    // nothing afterwards.
    EXPECT_FALSE(FreeLibrary(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(FindResourceA(m, "LOGO", "PNG"), nullptr);
    // This binary is built without a resource table: there is no resource
    // data, as in a module without a resource section.
    EXPECT_EQ(FindResourceA(nullptr, "QM", MAKEINTRESOURCEA(10)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
    PeLayout layout;
    std::vector<uint8_t> bare = BuildPe({{{"", 10}, {"QM", 0}, "qm"}}, &layout);
    // Zeroing the resource table's RVA and size leaves the section in place but unlisted, which
    // must give the same error as having no resource data.
    PePut32(bare, layout.dataDirField, 0); // no resource section in the directory
    PePut32(bare, layout.dataDirField + 4, 0);
    WriteBytes(Host("dir/bare.dll"), bare);
    m = LoadLibraryExA("bare.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m, nullptr);
    SetLastError(0);
    EXPECT_EQ(FindResourceA(m, "QM", MAKEINTRESOURCEA(10)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(m));
}

// Every damaged image either fails or yields bytes that lie inside it; the
// sanitizer run checks that nothing outside is read.
TEST_F(ResourceModuleTest, DamagedImagesAreRefused) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "checks the layer's own image reader; the Windows loader reads damaged "
                        "images by rules of its own";
    PeLayout layout;
    const std::vector<uint8_t> good = BuildPe(LibResources(), &layout);
    const std::string path = Host("dir/bad.dll");
    const std::string module = Drive("dir\\bad.dll");
    // Concatenates three lookups that name the type by text, by MAKEINTRESOURCEA and by "#n".
    auto lookupAll = [&]() {
        std::string seen;
        seen += Lookup(module.c_str(), "LOGO", "PNG");
        seen += Lookup(module.c_str(), "QM", MAKEINTRESOURCEA(10));
        seen += Lookup(module.c_str(), "#7", "#10");
        return seen;
    };
    // Truncated anywhere: refused, or still the right bytes.
    for (size_t n = 0; n < good.size(); n += (n < 0x400 ? 1 : 16)) {
        WriteBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + long(n)));
        std::string seen = lookupAll();
        // find equals rfind only when "lib-png" appears at most once, that is, only from its own
        // lookup and not also from a lookup for another name.
        EXPECT_EQ(seen.find("lib-png"), seen.rfind("lib-png")) << n;
        for (const char *bytes : {"lib-png", "lib-qm", "lib-seven"}) {
            std::string::size_type at = seen.find(bytes);
            if (at != std::string::npos) {
                EXPECT_EQ(seen.substr(at, strlen(bytes)), bytes);
            }
        }
    }

    struct Damage {
        const char *what;
        size_t at;
        uint32_t value;
        bool wide; // 32 bits, else 16
    };
    // The section's file offset; the layout's tree offsets are relative to it.
    const size_t rsrc = layout.rsrcFile;
    const size_t coff = 0x44, opt = coff + 20;
    // Section header fields sit at opt + 0xE0 + 8 (virtual size), + 16 (raw size) and + 20 (raw
    // pointer). firstTypeDir + 20 is the offset field of the first type directory's first entry,
    // after the 16-byte header and the 4-byte name field. "Optional header too small" sets 112,
    // short of the 120 bytes that reach the end of the resource table entry.
    const Damage damages[] = {
        {"e_lfanew past the end", 0x3C, 0x7FFFFFF0, true},
        {"e_lfanew at the top", 0x3C, 0xFFFFFFFE, true},
        {"too many sections", coff + 2, 97, false},
        {"unknown optional magic", opt, 0x10C, false},
        {"two data directories", opt + 92, 2, true},
        {"optional header too small", coff + 16, 96 + 16, false},
        {"resource RVA outside every section", layout.dataDirField, 0x9000, true},
        {"section raw data past the end", opt + 0xE0 + 20, 0xFFFFFF00, true},
        {"section raw size huge", opt + 0xE0 + 16, 0xFFFFFFFF, true},
        {"tree in the section's virtual tail", opt + 0xE0 + 8, 8, true},
        {"root entry count huge", rsrc + 14, 0xFFFF, false},
        {"type directory offset out of range", rsrc + 16 + 4, 0x8FFFFFF0, true},
        {"type entry is a leaf", rsrc + 16 + 4, layout.firstTypeDir, true},
        {"type name offset out of range", rsrc + 16, 0xFFFFFFF0, true},
        {"name entry points back at the root", rsrc + layout.firstTypeDir + 20, 0x80000000, true},
        {"language entry is a subdirectory (fourth level)", rsrc + layout.firstLangDir + 20,
         0x80000000 | layout.firstLangDir, true},
        {"data entry offset out of range", rsrc + layout.firstLangDir + 20, 0x7FFFFFF0, true},
        {"data RVA outside the image", rsrc + layout.firstDataEntry, 0x7FFFF000, true},
        {"data size past the section", rsrc + layout.firstDataEntry + 4, 0x10000, true},
        {"data size at the top", rsrc + layout.firstDataEntry + 4, 0xFFFFFFFF, true},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bad = good;
        // Damage that leaves a sound image (a raw size cut to the file) may
        // still find the right bytes; everything else must refuse.
        const bool harmless = strcmp(d.what, "section raw size huge") == 0;
        if (d.wide)
            PePut32(bad, d.at, d.value);
        else
            PePut16(bad, d.at, uint16_t(d.value));
        WriteBytes(path, bad);
        std::string png = Lookup(module.c_str(), "LOGO", "PNG");
        if (harmless) {
            EXPECT_EQ(png, "lib-png");
        } else {
            EXPECT_TRUE(png.rfind("<", 0) == 0) << png;
        }
    }
}

} // namespace

namespace {

// Outside reference: binutils reads the builder's image as pei-i386 and
// lists the same tree, each leaf pointing at the bytes the builder put in.
TEST(PeBuilderTest, BinutilsReadsTheSameTree) {
    if (ZR_TEST_REAL_DRIVES)
        GTEST_SKIP() << "objdump is a host program, which this build cannot start";
    if (RunProgram({"objdump", "--version"}).exitCode != 0)
        GTEST_SKIP() << "objdump is not installed";
    const std::vector<PeResource> resources = LibResources();
    const std::vector<uint8_t> image = BuildPe(resources);
    std::string folder = FreshTestFolder(ZR_TEST_SCRATCH);
    ASSERT_FALSE(folder.empty());
    std::string path = folder + "/lib.dll";
    WriteBytes(path, image);
    ProgramOptions headers;
    // objdump's errors go to the test's own error stream, so only standard output is parsed.
    headers.errors = ErrorStream::Inherited;
    ProgramRun dump = RunProgram({"objdump", "-p", path}, headers);
    ASSERT_EQ(dump.exitCode, 0);
    std::istringstream lines(dump.out);
    std::vector<std::string> leaves, names;
    for (std::string text; std::getline(lines, text);) {
        const char *line = text.c_str();
        unsigned addr, size;
        // Each Leaf line gives a data entry's RVA and size; subtracting kRva (0x1000) and adding
        // kFile (0x200) from BuildPe turns the RVA into a file offset.
        if (const char *leaf = strstr(line, "Leaf: Addr: ")) {
            ASSERT_EQ(sscanf(leaf, "Leaf: Addr: 0x%x, Size: 0x%x", &addr, &size), 2) << line;
            ASSERT_GE(addr, 0x1000u);
            size_t at = addr - 0x1000 + 0x200;
            // Checked before the string is built, so a bad address fails the test instead of
            // reading past the image.
            ASSERT_LE(at + size, image.size());
            leaves.emplace_back(reinterpret_cast<const char *>(image.data() + at), size);
        } else if (const char *entry = strstr(line, "Entry: ")) {
            // Keeps the last word before ", Value": a type or name text, a hex id, or the language
            // 0x000409.
            std::string text(entry + 7);
            text.erase(text.find(", Value"));
            names.push_back(text.substr(text.rfind(' ') + 1));
        }
    }
    std::vector<std::string> expectedLeaves;
    for (const PeResource &r : resources)
        expectedLeaves.push_back(r.bytes);
    EXPECT_EQ(leaves, expectedLeaves);
    // Type, name and language of each leaf, in tree order.
    const std::vector<std::string> expectedNames = {
        "PNG",  "LOGO",     "0x000409", "0x000003", "LOGO",     "0x000409", "0x00000a",
        "LOGO", "0x000409", "QM",       "0x000409", "0x000007", "0x000409"};
    // Follows LibResources' tree order: PNG/LOGO, type 3/LOGO, then type 10 with LOGO, QM and 7,
    // each followed by its language.
    EXPECT_EQ(names, expectedNames);
    RemoveTree(folder);
}

} // namespace
