// The modular player build in-process: its tables, the marking of used
// commands, the scan of the build folder, OPTION, the module rules and the
// texts written. Each test maps C: to a folder of its own.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "compiler/modular.h"
#include "compiler_fixture.h"
#include "tests/support/player_folder.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

namespace {

// Drives the compiler's modular-build step inside the test process and checks the fixed command
// tables, command marking, build-folder scan, OPTION handling, module rules and the planned
// response and assembler texts. The table tests compare each numeric entry with a command name
// through Number, which searches CommandTable. ModularTest gives each test a scratch folder mapped
// as drive C. The build step is then run in the order the code needs: reset, lay out files, scan,
// mark used commands, apply OPTION statements, apply rules, plan. Results pass between those calls
// through g_State and the module table, so table-driven tests call ResetCompilerRun before each
// row.
int32_t Number(const std::string &name) {
    for (int32_t n = 1; n < ZR_COMMAND_SLOTS; n++)
        if (name == CommandTable[n])
            return n;
    // ADD_FAILURE does not stop the test. The -1 it returns then also fails whatever comparison it
    // feeds, because callers cast it to uint32_t.
    ADD_FAILURE() << "no command " << name;
    return -1;
}

// Splits on any run of whitespace. An empty string gives an empty vector, so rows whose command
// lists are "" check nothing.
std::vector<std::string> Split(const std::string &text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Binary mode keeps every CRLF pair, so the result can be compared byte for byte with the plan's
// response text.
std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Only pieces that end in CRLF are kept, without the separator. For example "a\r\nb" gives {"a"}:
// text after the last CRLF is not returned.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// ---------------------------------------------------------------------------
// The tables, checked number by number against the command names
// ---------------------------------------------------------------------------

TEST(ModularTables, DependencyRowsNameTheirCommands) {
    // The rows are built in the exact order of DependencyTable, because the check below compares
    // by index. An empty first name stands for command 0, and repeated pairs such as the three
    // "_call" rows count as separate entries.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const char *name :
         {"_call",       "_call",      "_call",     "_goto",   "_idlegoto", "_idleif",
          "_idleifless", "_idleifnot", "_if",       "_ifnot",  "_line",     "_line",
          "_pop",        "_pop",       "_pop",      "_return", "array",     "arraylabel",
          "at",          "global",     "layerfree", "local",   "lognot",    "negate",
          "not",         "positive",   "set",       "strcat",  "var_true"})
        rows.push_back({"", name});
    // Each of the nine anti-aliased draw commands adds two rows, imagealphaset first and then
    // imageput, giving 18 rows in all.
    for (const char *anti : {"drawantibox", "drawantiboxround", "drawanticircle",
                             "drawanticirclefilled", "drawantiline", "drawantipolygon",
                             "drawantipolygonfilled", "drawantirect", "drawantirectround"}) {
        rows.push_back({anti, "imagealphaset"});
        rows.push_back({anti, "imageput"});
    }
    // Repeated pairs are kept here on purpose, because every table row has to line up by position.
    const std::pair<const char *, const char *> rest[] = {{"drawoffsetreset", "drawoffset"},
                                                          {"fontdefine", "winfont"},
                                                          {"fontstyle", "winfontstyle"},
                                                          {"hotspot", "_call"},
                                                          {"hotspot", "_goto"},
                                                          {"hotspot", "layerimage"},
                                                          {"hotspot", "layerposition"},
                                                          {"hotspot", "layershowchanges"},
                                                          {"hotspot", "scriptcall"},
                                                          {"hotspot", "scriptlink"},
                                                          {"httpquerys", "httpquery"},
                                                          {"imageloadclip", "imageload"},
                                                          {"imagesizefit", "imagesize"},
                                                          {"inputend", "layerexpire"},
                                                          {"inputend", "layerfree"},
                                                          {"inputend", "layerposition"},
                                                          {"inputend", "layerrect"},
                                                          {"inputend", "layershowchanges"},
                                                          {"screensaver", "mousedisplay"},
                                                          {"screensaver", "mousedisplay"},
                                                          {"screensaver", "windowbackground"},
                                                          {"screensaver", "windowposition"},
                                                          {"screensaver", "windowsize"},
                                                          {"screensaver", "windowstyle"},
                                                          {"scriptcall", "scriptlink"},
                                                          {"scriptlink", "_goto"},
                                                          {"scriptlink", "arraylabel"},
                                                          {"scrollbox", "layerimage"},
                                                          {"scrollbox", "layerposition"},
                                                          {"scrollbox", "layershowchanges"},
                                                          {"scrollbox", "layertext"},
                                                          {"scrollbox", "layertextheight"},
                                                          {"scrollbox", "layertextoffset"},
                                                          {"scrollbox", "layertextwidth"},
                                                          {"strdecrypt", "strcryptrc4"},
                                                          {"strdecrypt", "strunhex"},
                                                          {"strencrypt", "strcryptrc4"},
                                                          {"strencrypt", "strhex"},
                                                          {"strencrypt", "strlower"},
                                                          {"streval", "tomeasure"},
                                                          {"subtractsgn", "sgn"},
                                                          {"subtractsgnnozero", "sgnnozero"},
                                                          {"textln", "text"},
                                                          {"textln", "text"},
                                                          {"var_colornum", "color"},
                                                          {"var_texthtml", "fontdefine"},
                                                          {"var_texthtml", "hotspot"},
                                                          {"var_texthtml", "winfont"},
                                                          {"var_texthtml", "tomeasure"},
                                                          {"var_textrtf", "fontdefine"},
                                                          {"var_textrtf", "winfont"},
                                                          {"windowsize", "drawregion"},
                                                          {"arraypairs", "arraypair"},
                                                          {"globals", "global"},
                                                          {"locals", "local"},
                                                          {"sets", "set"},
                                                          {"strhtmltoflash", "strhtmlstrip"},
                                                          {"strhtmlposition", "strhtmlstrip"},
                                                          {"strpositionhtml", "strhtmlstrip"}};
    for (const auto &row : rest)
        rows.push_back({row.first, row.second});
    // This assertion is fatal, so the loop below can never index past the end of DependencyTable.
    ASSERT_EQ((size_t)ZR_DEPENDENCY_ROWS, rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
        // An empty name maps to 0, which is the command value of the rows that every build needs.
        int32_t command = rows[i].first.empty() ? 0 : Number(rows[i].first);
        EXPECT_EQ((uint32_t)command, DependencyTable[i].command) << "row " << i;
        EXPECT_EQ((uint32_t)Number(rows[i].second), DependencyTable[i].required) << "row " << i;
    }
}

TEST(ModularTables, ModuleRulesNameTheirCommands) {
    // These pairs are compared in order against ModuleOffRules. The loop runs up to
    // ZR_MODULE_OFF_RULES, so this array must hold that many entries.
    const std::pair<const char *, const char *> off[] = {
        {"var_texthtml", "htmltext"}, {"var_texthtml", "htmllink"}, {"var_textrtf", "rtftext"},
        {"hotspot", "hotspots"},      {"fontdefine", "fontdefine"}, {"layershowchanges", "layers"},
        {"winfont", "winfont"}};
    for (int i = 0; i < ZR_MODULE_OFF_RULES; i++) {
        EXPECT_EQ((uint32_t)Number(off[i].first), ModuleOffRules[i].command) << i;
        EXPECT_STREQ(off[i].second, ModuleOffRules[i].module) << i;
    }

    // Each pair names a module and a space-separated list of commands. Every listed command
    // becomes its own expected (module, command) entry.
    const std::pair<const char *, const char *> on[] = {
        {"database", "dbload"},
        {"fontdefine", "fontdefine"},
        {"winfont", "fontdefine winfont"},
        {"fontload", "fontload"},
        {"ftp", "ftp"},
        {"hotspots", "hotspot"},
        {"whens", "hotspot scrollbox whennew"},
        {"http", "http"},
        {"fades", "imagefade imagefadebegin"},
        {"panview", "imagepanorama"},
        {"bmpsave", "imagesave"},
        {"gifsave", "imagesavegif"},
        {"pngsave", "imagesavepng"},
        {"tiffsave", "imagesavetiff"},
        {"input", "input inputline inputbegin inputlinebegin inputcheck inputend"},
        {"layers", "layershow scrollbox"},
        {"print", "printdesktop printend printendpage printimage printinject printmessages "
                  "printselect printset printsettings printstart printstartpage printwindow"},
        {"scrollboxes", "scrollbox"},
        {"sound", "sound"},
        {"measure", "tocentimeters toinches tomillimeters tomeasure topercentage topicas "
                    "topoints tosize tosizex tosizey"},
        {"debug", "var_debug"},
        {"htmltext", "var_texthtml"},
        {"rtftext", "var_textrtf"}};
    // A multiset is used because the order of ModuleOnRules does not matter here, but the number
    // of times each pair appears does.
    std::multiset<std::pair<std::string, uint32_t>> expected, actual;
    for (const auto &group : on)
        for (const std::string &name : Split(group.second))
            expected.insert({group.first, (uint32_t)Number(name)});
    for (const zrmodulerule &rule : ModuleOnRules)
        actual.insert({rule.module, rule.command});
    EXPECT_EQ(expected, actual);

    // The keep table is compared row by row in this order. Every row has 12 command slots.
    const std::pair<const char *, const char *> keep[] = {
        {"input", "input inputline inputbegin inputlinebegin inputcheck inputend"},
        {"xmldoc", "xmlload xmlsave xmlnew xmlfree"},
        {"measure", "tocentimeters toinches tomillimeters topercentage topicas topoints tosize "
                    "tosizex tosizey tomeasure"},
        {"print", "printdesktop printend printendpage printimage printinject printmessages "
                  "printselect printset printsettings printstart printstartpage printwindow"},
        {"winfont", "fontdefine winfont"},
        {"fontload", "font fontload"},
        {"fades", "imagefade imagefadexy imagefadebegin imagefadexybegin"},
        {"debug", "var_debug var_variables"}};
    for (int i = 0; i < ZR_MODULE_KEEP_ROWS; i++) {
        EXPECT_STREQ(keep[i].first, ModuleKeepTable[i].module);
        std::vector<std::string> names = Split(keep[i].second);
        // Slots after a row's last name must be 0. The print row, with exactly 12 commands, fills
        // every slot.
        for (size_t j = 0; j < 12; j++) {
            uint32_t want = j < names.size() ? (uint32_t)Number(names[j]) : 0;
            EXPECT_EQ(want, ModuleKeepTable[i].commands[j]) << keep[i].first << " " << j;
        }
    }
}

// Checks that the four stub-renamed commands keep their fixed numbers, and that slot 1491 is the
// first entry whose name starts with '.'.
TEST(ModularTables, StubRenamesAndFirstNonCommand) {
    for (const char *name : {"min", "max", "int", "float"})
        EXPECT_GT(Number(name), 0);
    EXPECT_EQ(629, Number("min"));
    EXPECT_EQ(591, Number("max"));
    EXPECT_EQ(514, Number("int"));
    EXPECT_EQ(376, Number("float"));
    // Every slot from 1 to 1490 must hold an ordinary name, so slot 1491 is the first entry that
    // is not a command.
    EXPECT_EQ('.', CommandTable[1491][0]);
    for (int n = 1; n <= 1490; n++)
        EXPECT_NE('.', CommandTable[n][0]) << n;
}

// ---------------------------------------------------------------------------
// In-process tests with a build folder of their own
// ---------------------------------------------------------------------------

class ModularTest : public CompilerTest {
  protected:
    void SetUp() override {
        CompilerTest::SetUp();
        // GTEST_SKIP in SetUp skips the test body, but TearDown still runs. base_ is still empty
        // at that point, which the check in TearDown relies on.
        if (ZR_TEST_REAL_DRIVES)
            GTEST_SKIP() << "lays out C:\\Morvenlith\\Release in a C: of its own, and the real "
                            "C: is the machine's";
        // An empty path means the scratch folder could not be made. The fatal assertion then stops
        // the test.
        base_ = FreshTestFolder(ZR_TEST_SCRATCH);
        ASSERT_FALSE(base_.empty());
        // croot_ plays the root of drive C. release_ is only a path here: LayOut creates it later,
        // which lets a test scan a build folder that does not exist.
        croot_ = base_ + "/c";
        ASSERT_TRUE(std::filesystem::create_directory(croot_));
        release_ = croot_ + "/Morvenlith/Release";
        MapTestDriveC(croot_);
    }

    void TearDown() override {
        UnmapTestDriveC();
        // Only removes the scratch tree if SetUp got as far as creating it.
        if (!base_.empty())
            RemoveTree(base_);
        CompilerTest::TearDown();
    }

    // The build folder holding exactly these entries (a name ending in '/'
    // is a folder).
    void LayOut(const std::vector<std::string> &names) {
        // Removing and rebuilding the whole tree means each row of a table test sees only its own
        // files, not files left by earlier rows.
        RemoveTree(croot_ + "/Morvenlith");
        ASSERT_TRUE(std::filesystem::create_directory(croot_ + "/Morvenlith"));
        ASSERT_TRUE(std::filesystem::create_directory(release_));
        for (const std::string &name : names) {
            std::string path = release_ + "/" + name;
            // A trailing '/' makes a folder. This lets a test place a folder with an .obj name,
            // such as "dir.obj/".
            if (name.back() == '/') {
                ASSERT_TRUE(std::filesystem::create_directory(path)) << name;
            } else {
                // Files are left empty, because the scan tests need only the names.
                std::ofstream out(path, std::ios::binary);
                ASSERT_TRUE(out.good()) << name;
            }
        }
    }

    // Both objects of each module, and the resource.
    void LayOutModules(const std::vector<std::string> &modules, bool resource = true) {
        // For example, {"print"} lays out no_print.obj, yes_print.obj and zrplay.res. The resource
        // file is what sets g_State.playerResourceFound.
        std::vector<std::string> names;
        for (const std::string &module : modules) {
            names.push_back("no_" + module + ".obj");
            names.push_back("yes_" + module + ".obj");
        }
        if (resource)
            names.push_back("zrplay.res");
        LayOut(names);
    }

    void Scan() {
        std::string message, detail;
        // A fatal assertion inside a void helper only leaves this helper. The calling test goes on
        // after a failed scan.
        ASSERT_TRUE(ScanBuildDirectory(&message, &detail)) << message << ": " << detail;
    }

    static void Option(const std::string &statement) {
        // Callers pass the statement without the leading "option". Every word becomes a TOKEN_WORD
        // token.
        std::vector<zrtoken> tokens;
        for (const std::string &word : Split(statement))
            tokens.push_back(MakeToken(word.c_str(), TOKEN_WORD));
        // The statement must return 0 and must mark every token it was given as TOKEN_FREED.
        EXPECT_EQ(0, CompileOptionStatement(nullptr, tokens.data(), (int32_t)tokens.size()));
        for (const zrtoken &token : tokens)
            EXPECT_EQ(TOKEN_FREED, token.kind);
    }

    static std::string Flags(const char *module) {
        // Writes off/forceOn/forceOff as "o/n/f"; for example, "print forceoff" gives "1/0/1". A
        // name that is not found gives slot 0, and ModuleAt(0) is then read.
        const zrmodule &m = ModuleAt(FindModule(module));
        return std::to_string(m.off) + "/" + std::to_string(m.forceOn) + "/" +
               std::to_string(m.forceOff);
    }

    std::vector<std::string> ModuleNames() const {
        std::vector<std::string> names;
        // Module slots are numbered from 1 to ModuleCount.
        for (int32_t slot = 1; slot <= ModuleCount(); slot++)
            names.push_back(ModuleAt(slot).name);
        return names;
    }

    std::string base_, croot_, release_;
};

TEST_F(ModularTest, MarkingFollowsTheDependencyRows) {
    struct Row {
        const char *command;
        std::vector<int32_t> marked;
    } rows[] = {
        {"", {0,  1,  2,   3,   4,   5,   6,   7,   8,   10,  11,  12,  31,
              43, 63, 406, 535, 580, 589, 647, 655, 682, 733, 766, 1259}},
        {"var_texthtml", {1228, 389, 1411, 419, 1, 2, 537, 546, 556, 717, 719, 43, 924}},
        {"screensaver", {714, 638, 1382, 1388, 1394, 212, 1395}},
        {"textln", {903, 891}},
        {"abs", {14}},
    };
    for (const Row &row : rows) {
        // The marks are cleared for each row so they do not pile up from one row to the next.
        memset(g_State.usedCommands, 0, sizeof g_State.usedCommands);
        // An empty name marks command 0, whose expected set includes 0 itself. abs has no
        // requirements, so only its own number, 14, is set. text is required twice by textln but
        // is set only once.
        MarkCommandUsed(row.command[0] ? Number(row.command) : 0);
        std::set<int32_t> expected(row.marked.begin(), row.marked.end()), actual;
        for (int32_t n = 0; n < ZR_COMMAND_SLOTS; n++)
            if (g_State.usedCommands[n])
                actual.insert(n);
        EXPECT_EQ(expected, actual) << row.command;
    }
    // A marked command stops at once: its requirements are not visited again.
    memset(g_State.usedCommands, 0, sizeof g_State.usedCommands);
    // 1228 and 419 both appear in the var_texthtml row above, and 556 is among the commands that
    // 1228 reaches. Clearing 556 and then marking the already-marked 419 must leave 556 at 0. This
    // proves that marking does not walk a marked command's requirements again.
    MarkCommandUsed(1228);
    g_State.usedCommands[556] = 0;
    MarkCommandUsed(419);
    EXPECT_EQ(0, g_State.usedCommands[556]);
}

TEST_F(ModularTest, ScanTable) {
    // Scanned object paths come back lower-cased, under this folder.
    const std::string folder = "c:\\morvenlith\\release\\";
    struct Row {
        std::vector<std::string> files;
        std::vector<std::string> modules;
        std::vector<std::string> core;
        const char *message; // null: the scan succeeds
        const char *detail;
    } rows[] = {
        {{"no_b.obj", "no_a.obj", "yes_a.obj", "yes_b.obj", "Zcore.OBJ", "core.obj"},
         {"a", "b"},
         {folder + "core.obj", folder + "zcore.obj"},
         nullptr,
         ""},
        {{"no_b.obj", "no_a.obj", "yes_a.obj", "yes_b.obj", "Zcore.OBJ", "core.obj", "cmd_text.obj",
          "stubs.obj", "notes.txt", "dir.obj/"},
         {"a", "b"},
         {folder + "core.obj", folder + "zcore.obj"},
         nullptr,
         ""},
        {{"yes_fades.obj"}, {}, {}, "MISSING NO_ OBJ FILE", "fades"},
        {{"no_print.obj", "yes_fades.obj"}, {}, {}, "MISSING YES_ OBJ FILE", "print"},
        {{}, {}, {}, nullptr, ""},
        {{"no_a.b.obj", "yes_a.b.obj"}, {"a.b"}, {}, nullptr, ""},
        {{"Core.obj", "core.obj"}, {}, {folder + "core.obj"}, nullptr, ""},
        {{"my core.obj"}, {}, {"\"" + folder + "my core.obj\""}, nullptr, ""},
        {{"a\"b.obj"}, {}, {}, "INVALID OBJ FILE NAME", "c:\\morvenlith\\release\\a\"b.obj"},
        {{"a\nb.obj"}, {}, {}, "INVALID OBJ FILE NAME", "c:\\morvenlith\\release\\a\nb.obj"},
        // Dropped names are never refused.
        {{"cmd_a\"b.obj", "stubs.obj"}, {}, {}, nullptr, ""},
    };
    // Rows cover a module missing either object, an empty folder, dotted module names, two names
    // that differ only in case, a name with a space that comes back quoted, and names that are
    // refused for a quote or a newline.
    for (const Row &row : rows) {
        LayOut(row.files);
        std::string message, detail;
        bool ok = ScanBuildDirectory(&message, &detail);
        std::string label = row.files.empty() ? "(empty)" : row.files[0];
        // The scan must succeed exactly when the row expects no message.
        ASSERT_EQ(row.message == nullptr, ok) << label << " " << message;
        if (!ok) {
            EXPECT_EQ(row.message, message) << label;
            EXPECT_EQ(row.detail, detail) << label;
            continue;
        }
        EXPECT_EQ(row.modules, ModuleNames()) << label;
        // The rules are applied before planning, as a compile does, and the response lines are
        // read from that plan.
        ApplyModuleRules();
        std::vector<std::string> lines = PlanModularBuild().responseLines;
        // The response starts with the core objects, then one object per module. stubs.obj comes
        // straight after, at index cores + modules, with its path in mixed case.
        std::vector<std::string> core(lines.begin(), lines.begin() + (long)row.core.size());
        EXPECT_EQ(row.core, core) << label;
        EXPECT_EQ("c:\\Morvenlith\\Release\\stubs.obj", lines[row.core.size() + row.modules.size()])
            << label;
        // No row lays out zrplay.res, so the resource flag must stay false in every row.
        EXPECT_FALSE(g_State.playerResourceFound) << label;
    }
}

TEST_F(ModularTest, ScanOfAMissingFolderFindsNothing) {
    // SetUp never creates Morvenlith, so this scan meets a missing folder. It still has to
    // succeed, finding nothing.
    Scan();
    EXPECT_EQ(0, ModuleCount());
    EXPECT_TRUE(CoreObjects().empty());
    EXPECT_FALSE(g_State.playerResourceFound);
    LayOutModules({"print"});
    Scan();
    // LayOutModules adds zrplay.res, so the second scan sets the flag.
    EXPECT_TRUE(g_State.playerResourceFound);
}

TEST_F(ModularTest, ScanKeepsManyModulesAndLongNamesWhole) {
    std::vector<std::string> names;
    // A 200-character name replaces m300. It sorts after every "m" name, so m000 to m599 fill
    // slots 1 to 599 and the long name takes slot 600.
    std::string longName(200, 'q');
    for (int i = 0; i < 600; i++) {
        char module[16]; // room for any int, so no build warns of truncation
        snprintf(module, sizeof module, "m%03d", i);
        std::string name = i == 300 ? longName : std::string(module);
        names.push_back("no_" + name + ".obj");
        names.push_back("yes_" + name + ".obj");
    }
    LayOut(names);
    Scan();
    ASSERT_EQ(600, ModuleCount());
    EXPECT_EQ("m000", ModuleAt(1).name);
    EXPECT_EQ("m599", ModuleAt(599).name);
    EXPECT_EQ(600, FindModule(longName.c_str()));
    // A 127-character prefix of the long name finds nothing. Lookup matches whole names only, and
    // the stored name is not cut short.
    EXPECT_EQ(0, FindModule(longName.substr(0, 127).c_str()));
    EXPECT_EQ("c:\\morvenlith\\release\\yes_" + longName + ".obj", ModuleAt(600).yesObject);
}

TEST_F(ModularTest, OptionTable) {
    struct Row {
        std::vector<std::string> modules;
        std::vector<std::string> statements;
        std::vector<std::pair<const char *, const char *>> flags;
    } rows[] = {
        {{"fades", "print"}, {"option fades print off"}, {{"fades", "0/0/0"}, {"print", "1/0/0"}}},
        {{"print"}, {"option print forceon"}, {{"print", "0/1/0"}}},
        {{"print"}, {"option print forceoff"}, {{"print", "1/0/1"}}},
        {{"print"}, {"option print forceon", "option print forceoff"}, {{"print", "1/0/1"}}},
        {{"print"}, {"option print forceoff", "option print on"}, {{"print", "0/0/1"}}},
        {{"fades", "print"}, {"option ALL OFF"}, {{"fades", "1/0/0"}, {"print", "1/0/0"}}},
        {{"fades", "print"}, {"option off"}, {{"fades", "0/0/0"}, {"print", "0/0/0"}}},
        {{"fades"}, {"option nosuch fades off"}, {{"fades", "1/0/0"}}},
        {{"all", "print"}, {"option all off"}, {{"all", "1/0/0"}, {"print", "0/0/0"}}},
    };
    for (const Row &row : rows) {
        // The module table and flags are global, so they are reset before each row.
        ResetCompilerRun();
        LayOutModules(row.modules);
        Scan();
        for (const std::string &statement : row.statements)
            Option(statement.substr(strlen("option ")));
        for (const auto &flag : row.flags)
            EXPECT_EQ(flag.second, Flags(flag.first)) << row.statements[0] << " " << flag.first;
    }

    // Without the modular build the table is empty and slot 0 untouched.
    ResetCompilerRun();
    // No scan has run, so these statements find no modules. Module slot 0 must stay "0/0/0", and
    // noLineRecords must stay unset.
    Option("all off");
    Option("print forceon");
    EXPECT_EQ(0, ModuleCount());
    EXPECT_EQ("0/0/0", Flags("print"));
    EXPECT_FALSE(g_State.noLineRecords);
}

TEST_F(ModularTest, OptionPassesOverEmptyAndStringTokens) {
    LayOutModules({"print"});
    Scan();
    std::vector<zrtoken> tokens;
    // The empty token and the quoted "print" string token are both passed over. "off" then has no
    // module name before it, so print's flags stay "0/0/0".
    tokens.push_back(MakeEmptyToken());
    tokens.push_back(MakeStringToken("\"print\"", 7));
    tokens.push_back(MakeToken("off", TOKEN_WORD));
    CompileOptionStatement(nullptr, tokens.data(), (int32_t)tokens.size());
    EXPECT_EQ("0/0/0", Flags("print"));
}

TEST_F(ModularTest, NoLineRecordsTable) {
    struct Row {
        bool debugModule;
        bool resource;
        std::vector<std::string> statements;
        bool noLineRecords;
    } rows[] = {
        {true, true, {"debug off"}, true},   {true, true, {"debug forceoff"}, true},
        {true, true, {"all off"}, true},     {true, true, {"debug forceon"}, false},
        {true, true, {"debug"}, false},      {true, true, {"debug off", "debug on"}, true},
        {true, false, {"debug off"}, false}, {false, true, {"debug off"}, false},
    };
    for (const Row &row : rows) {
        ResetCompilerRun();
        LayOutModules(row.debugModule ? std::vector<std::string>{"debug"}
                                      : std::vector<std::string>{"print"},
                      row.resource);
        Scan();
        for (const std::string &statement : row.statements)
            Option(statement);
        EXPECT_EQ(row.noLineRecords, g_State.noLineRecords) << row.statements[0];
    }
}

TEST_F(ModularTest, RulesTable) {
    const std::vector<std::string> M = {
        "debug",  "fades", "fontdefine",  "fontload", "hotspots", "htmllink", "htmltext",
        "layers", "print", "scrollboxes", "whens",    "winfont",  "xmldoc"};
    // These three modules come out on the yes side when nothing beyond command 0 is used and no
    // option is given.
    const std::set<std::string> base = {"hotspots", "scrollboxes", "whens"};
    // Returns the base set with extra added and minus removed. For example, plus({"print"}) gives
    // hotspots, print, scrollboxes and whens.
    auto plus = [&](std::set<std::string> extra, std::set<std::string> minus = {}) {
        std::set<std::string> out = base;
        out.insert(extra.begin(), extra.end());
        for (const std::string &m : minus)
            out.erase(m);
        return out;
    };
    struct Row {
        std::vector<std::string> modules;
        std::string used;
        std::vector<std::string> options;
        std::set<std::string> yes;
        std::string marked;
        std::string unmarked;
        std::vector<std::string> optionalLibraries;
    } rows[] = {
        {M, "", {}, base, "hotspot", "fontload layershowchanges", {}},
        {M, "", {"print on"}, base, "", "", {}},
        {M, "", {"print forceon"}, plus({"print"}), "", "", {}},
        {M, "printstart", {"print off"}, plus({"print"}), "", "", {}},
        {M, "printstart", {"print forceoff"}, base, "", "", {}},
        {M, "", {"all off"}, {}, "", "hotspot", {}},
        {M, "printstart", {"all off"}, {"print"}, "", "", {}},
        {M, "textln", {}, plus({"fontload"}), "text fontload hotspot", "", {}},
        {M, "text font", {}, plus({"fontload"}), "", "fontload", {}},
        {M, "hotspot", {}, plus({"layers"}), "layershowchanges", "", {}},
        {M, "layershow", {}, plus({"layers"}), "", "", {}},
        {M,
         "var_texthtml",
         {},
         plus({"htmltext", "htmllink", "layers", "fontdefine", "winfont"}),
         "appshell netopenwebpage",
         "",
         {}},
        {M, "imagefadexybegin", {}, plus({"fades"}), "", "", {}},
        {M, "imagefadexybegin", {"fades off"}, base, "", "", {}},
        {M, "imagefadebegin", {"fades off"}, plus({"fades"}), "", "", {}},
        {M, "winfont", {}, plus({"winfont"}), "", "", {}},
        {M, "xmlload", {}, plus({"xmldoc"}), "", "", {"c:\\Morvenlith\\Release\\libxml2.lib"}},
        {{"jpegload", "pngload", "tiffsave"},
         "",
         {},
         {"jpegload", "pngload", "tiffsave"},
         "",
         "",
         {"c:\\Morvenlith\\Release\\jpeg.lib", "c:\\Morvenlith\\Release\\libpng.lib",
          "c:\\Morvenlith\\Release\\libtiff.lib"}},
        {{}, "", {}, {}, "hotspot", "", {}},
    };
    for (const Row &row : rows) {
        std::string label = row.used + " / " + (row.options.empty() ? "" : row.options[0]);
        ResetCompilerRun();
        LayOutModules(row.modules);
        Scan();
        // Command 0 is marked first, as a compile does, before any command the script uses.
        MarkCommandUsed(0);
        for (const std::string &name : Split(row.used))
            MarkCommandUsed(Number(name));
        for (const std::string &statement : row.options)
            Option(statement);
        ApplyModuleRules();
        zrbuildplan plan = PlanModularBuild();
        std::set<std::string> yes;
        for (int32_t slot = 1; slot <= ModuleCount(); slot++)
            if (ModuleAt(slot).useYes)
                yes.insert(ModuleAt(slot).name);
        EXPECT_EQ(row.yes, yes) << label;
        for (const std::string &name : Split(row.marked))
            EXPECT_EQ(1, g_State.usedCommands[Number(name)]) << label << ": " << name;
        for (const std::string &name : Split(row.unmarked))
            EXPECT_EQ(0, g_State.usedCommands[Number(name)]) << label << ": " << name;
        // The optional libraries lie between the first and the second empty line.
        const std::vector<std::string> &lines = plan.responseLines;
        // This is the index of the first empty response line. The assertion keeps the scan below
        // inside the vector, and the scan relies on the Tolvane32.lib line coming after the empty
        // line.
        size_t first = (size_t)(std::find(lines.begin(), lines.end(), "") - lines.begin());
        ASSERT_LT(first + 4, lines.size()) << label;
        std::vector<std::string> optional;
        for (size_t i = first + 1; lines[i] != "c:\\Morvenlith\\Release\\Tolvane32.lib"; i++)
            optional.push_back(lines[i]);
        EXPECT_EQ(row.optionalLibraries, optional) << label;
    }
}

// The state of the first end-to-end run: one core object, module print, a
// script writing text.
class ModularPlanTest : public ModularTest {
  protected:
    // Lays out one core object, module print and the resource, then marks command 0, text and any
    // extra commands. The rules are applied before the plan is kept in plan_.
    void PlanFirstRun(const std::vector<std::string> &extraUsed = {}) {
        LayOut({"zrmain.obj", "no_print.obj", "yes_print.obj", "zrplay.res"});
        Scan();
        MarkCommandUsed(0);
        MarkCommandUsed(Number("text"));
        for (const std::string &name : extraUsed)
            MarkCommandUsed(Number(name));
        ApplyModuleRules();
        plan_ = PlanModularBuild();
    }
    zrbuildplan plan_;
};

TEST_F(ModularPlanTest, ResponseFileMatchesTheGoldenFile) {
    PlanFirstRun();
    std::string golden = Slurp(std::string(ZR_TEST_FIXTURES) + "/modular_response_golden.lnk");
    // The size is checked first, so a golden file that cannot be read stops the test here instead
    // of producing a long text difference.
    ASSERT_EQ(1990u, golden.size());
    EXPECT_EQ(golden, plan_.responseText);
    // 59 response lines are expected for this run.
    EXPECT_EQ(59u, plan_.responseLines.size());
}

TEST_F(ModularPlanTest, AssemblerText) {
    PlanFirstRun();
    const std::string &text = plan_.assemblerText;
    std::vector<std::string> lines = Lines(text);
    // 143411 bytes in 2933 CRLF lines. The lambda adds each line's length plus 2, and its total
    // must equal the text size. This proves the text ends in CRLF, with nothing after the last
    // line.
    EXPECT_EQ(143411u, text.size());
    ASSERT_EQ(2933u, lines.size());
    EXPECT_EQ(text.size(), [&] {
        size_t n = 0;
        for (const std::string &line : lines)
            n += line.size() + 2;
        return n;
    }());
    // The text opens with the assembler header and the external STUB0 symbol, then one PROC/ENDP
    // pair with no body for each stub command, in name order.
    const std::vector<std::string> head = {".386P",
                                           ".model FLAT",
                                           "EXTRN ?STUB0@@YIXPAUzrinstance@@@Z:NEAR",
                                           "_TEXT SEGMENT",
                                           "?cmd__label@@YIXPAUzrinstance@@@Z PROC NEAR",
                                           "?cmd__label@@YIXPAUzrinstance@@@Z ENDP",
                                           "?cmd__tail@@YIXPAUzrinstance@@@Z PROC NEAR",
                                           "?cmd__tail@@YIXPAUzrinstance@@@Z ENDP",
                                           "?cmd_abs@@YIXPAUzrinstance@@@Z PROC NEAR"};
    EXPECT_EQ(head, std::vector<std::string>(lines.begin(), lines.begin() + 9));
    // The text closes with the last stub, the jmp to STUB0, and the segment and file ends.
    const std::vector<std::string> tail = {
        "?cmd_xor@@YIXPAUzrinstance@@@Z PROC NEAR", "?cmd_xor@@YIXPAUzrinstance@@@Z ENDP",
        " jmp ?STUB0@@YIXPAUzrinstance@@@Z", "_TEXT ENDS", "END"};
    EXPECT_EQ(tail, std::vector<std::string>(lines.end() - 5, lines.end()));

    // The digest, by the system's own tool.
    std::string path = base_ + "/stubs.asm";
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // The text is written to a file so that sha256sum can hash it. Its output begins with the 64
    // hex digits of the digest.
    ProgramRun sum = RunProgram({"sha256sum", path});
    // This assertion makes sure that substr(0, 64) below reads real digest characters.
    ASSERT_LE(64u, sum.out.size()) << sum.out;
    EXPECT_EQ("c7da5f1a31601c69380b7d1156e7265e28ba03b0c9ea8ea73a0b3ea884bd6f16",
              sum.out.substr(0, 64));
}

TEST_F(ModularPlanTest, RenamesApplyToExactStubNamesOnly) {
    PlanFirstRun();
    const std::string &text = plan_.assemblerText;
    for (const char *stub : {"minimize", "maximize", "integer", "floating"}) {
        // The four stubs appear under their renamed names. Appending endp without its leading CRLF
        // requires the ENDP line to follow the PROC line directly.
        std::string proc = std::string("\r\n?cmd_") + stub + "@@YIXPAUzrinstance@@@Z PROC NEAR\r\n";
        std::string endp = std::string("\r\n?cmd_") + stub + "@@YIXPAUzrinstance@@@Z ENDP\r\n";
        EXPECT_NE(std::string::npos, text.find(proc + endp.substr(2))) << stub;
    }
    for (const char *name : {"min", "max", "int", "float"})
        EXPECT_EQ(std::string::npos,
                  text.find(std::string("?cmd_") + name + "@@YIXPAUzrinstance@@@Z"))
            << name;
    // Renaming applies to whole names only: windowminimize keeps its name, even though it contains
    // "minimize".
    EXPECT_NE(std::string::npos,
              text.find("\r\n?cmd_windowminimize@@YIXPAUzrinstance@@@Z PROC NEAR\r\n"));

    // The scan, the marks and the module table are global, so they must be reset before the second
    // run.
    ResetCompilerRun();
    PlanFirstRun({"min", "max", "int", "float"});
    const std::vector<std::string> &lines = plan_.responseLines;
    // When min, max, int and float are used, each links its own cmd_ object from the release
    // folder instead of having a stub.
    for (const char *name : {"min", "max", "int", "float"})
        EXPECT_NE(lines.end(),
                  std::find(lines.begin(), lines.end(),
                            std::string("c:\\Morvenlith\\Release\\cmd_") + name + ".obj"))
            << name;
    EXPECT_EQ(std::string::npos, plan_.assemblerText.find("?cmd_minimize@@"));
    // Their four stubs drop out of the assembler text, each taking a PROC line and an ENDP line: 4
    // × 2 = 8 lines fewer.
    EXPECT_EQ(2933u - 8, Lines(plan_.assemblerText).size());
}

TEST_F(ModularPlanTest, EmptyFolderGivesTheGoldenFileWithoutItsFirstTwoLines) {
    LayOut({});
    Scan();
    MarkCommandUsed(0);
    MarkCommandUsed(Number("text"));
    ApplyModuleRules();
    zrbuildplan plan = PlanModularBuild();
    std::string golden = Slurp(std::string(ZR_TEST_FIXTURES) + "/modular_response_golden.lnk");
    // cut points just past the second CRLF. For "A\r\nB\r\nC" it lands on C, leaving the 57 lines
    // that remain without zrmain.obj and print.
    size_t cut = golden.find("\r\n", golden.find("\r\n") + 2) + 2;
    EXPECT_EQ(golden.substr(cut), plan.responseText);
    EXPECT_EQ(57u, plan.responseLines.size());
}

TEST_F(ModularPlanTest, ForcedModulesLinkTheirYesObjectsAndLibraries) {
    const std::vector<std::string> modules = {"jpegsave", "pngsave", "print", "tiffload", "xmldoc"};
    // Nothing is used beyond command 0, so only forceon puts these modules on yes.
    LayOutModules(modules);
    Scan();
    MarkCommandUsed(0);
    for (const std::string &module : modules)
        Option(module + " forceon");
    ApplyModuleRules();
    zrbuildplan plan = PlanModularBuild();
    std::vector<std::string> expected;
    for (const std::string &module : modules)
        expected.push_back("c:\\morvenlith\\release\\yes_" + module + ".obj");
    expected.push_back("c:\\Morvenlith\\Release\\stubs.obj");
    // With no core objects, the yes objects come first in sorted module order, followed by
    // stubs.obj at index 5.
    EXPECT_EQ(expected,
              std::vector<std::string>(plan.responseLines.begin(), plan.responseLines.begin() + 6));
    std::string text = plan.responseText;
    // The libraries follow a blank line in the order jpeg, png, tiff, xml, and Tolvane32.lib comes
    // right after them.
    EXPECT_NE(std::string::npos, text.find("\r\n\r\nc:\\Morvenlith\\Release\\jpeg.lib\r\n"
                                           "c:\\Morvenlith\\Release\\libpng.lib\r\n"
                                           "c:\\Morvenlith\\Release\\libtiff.lib\r\n"
                                           "c:\\Morvenlith\\Release\\libxml2.lib\r\n"
                                           "c:\\Morvenlith\\Release\\Tolvane32.lib\r\n"));
}

TEST_F(ModularTest, ReadWholeFile) {
    LayOut({"empty.log"});
    {
        std::ofstream out(release_ + "/full.log", std::ios::binary);
        // The content is 5 bytes including an embedded NUL, so the read must not stop at the first
        // zero byte.
        out << std::string("a\0b\r\n", 5);
    }
    // A missing file and the empty file looked up by its upper-case name must both give nullptr.
    EXPECT_EQ(nullptr, ReadWholeFile("c:\\Morvenlith\\Release\\missing.log"));
    EXPECT_EQ(nullptr, ReadWholeFile("c:\\Morvenlith\\Release\\EMPTY.LOG"));
    char *text = ReadWholeFile("c:\\morvenlith\\release\\full.log");
    ASSERT_NE(nullptr, text);
    // Comparing 6 bytes also checks that a terminating zero follows the 5 bytes that were read.
    EXPECT_EQ(0, memcmp(text, "a\0b\r\n", 6));
    // The caller owns the returned buffer and frees it with ZR_MemFree.
    ZR_MemFree(text);
}

} // namespace
