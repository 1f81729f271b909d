// The modular player build: every command the listing uses is marked; after
// the last file the player is linked from the objects of the used commands,
// one object of each module as the rules and OPTION choose, and stubs for the
// rest.
#include "compiler/modular.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <map>

#include "compiler/args.h"
#include "compiler/compilestate.h"
#include "compiler/diagnostics.h"
#include "compiler/output.h"
#include "platform/crt.h"
#include "platform/win32.h"
#include "runtime/zrruntime.h"

// The paths of the files a modular build writes, reads and removes. The assembler and linker
// command lines below spell out the same names, so a change here must be made there as well.
static const char kStubsAsm[] = ZR_BUILD_FOLDER "stubs.asm";
static const char kStubsObj[] = ZR_BUILD_FOLDER "stubs.obj";
static const char kResponseFile[] = ZR_BUILD_FOLDER "ZRCompModular.lnk";
static const char kPlayer[] = ZR_BUILD_FOLDER "modzrplay.exe";
static const char kLinked[] = ZR_BUILD_FOLDER "temp.exe";
static const char kAssemblerLog[] = ZR_BUILD_FOLDER "ml.log";
static const char kLinkerLog[] = ZR_BUILD_FOLDER "link.log";

// The command lines hold fixed text only: nothing found on disk goes in.
static const char kAssemblerCommand[] =
    "cmd /c " ZR_BUILD_FOLDER "ml /c /coff /nologo /Fo" ZR_BUILD_FOLDER "stubs.obj " ZR_BUILD_FOLDER
    "stubs.asm >" ZR_BUILD_FOLDER "ml.log";
// The linker takes its inputs and options from the response file that BuildModularPlayer writes.
// Its console output goes to the log, and that log becomes the detail of a LINK ERROR.
static const char kLinkerCommand[] = "cmd /c " ZR_BUILD_FOLDER "link @" ZR_BUILD_FOLDER
                                     "ZRCompModular.lnk >" ZR_BUILD_FOLDER "link.log";

// ---------------------------------------------------------------------------
// Used commands
// ---------------------------------------------------------------------------

void MarkCommandUsed(int32_t command) {
    // The command indexes usedCommands directly, so it must lie in 0..ZR_COMMAND_SLOTS-1.
    assert(command >= 0 && command < ZR_COMMAND_SLOTS);
    // A command that is already marked returns at once. This ends the recursion on dependency
    // cycles and makes repeated table rows cost nothing.
    if (g_State.usedCommands[command])
        return;
    g_State.usedCommands[command] = 1;
    // The rows of one command must sit together. The first loop finds that command's first row,
    // and the second follows only the unbroken run after it. Example: marking 717 marks 719
    // through row {717, 719}; the recursion then finds the run {719, 2}, {719, 43} and marks 2 and
    // 43.
    int32_t row = 0;
    while (row < ZR_DEPENDENCY_ROWS && DependencyTable[row].command != (uint32_t)command)
        row++;
    for (; row < ZR_DEPENDENCY_ROWS && DependencyTable[row].command == (uint32_t)command; row++)
        MarkCommandUsed((int32_t)DependencyTable[row].required);
}

// Callers pass CMD_ constants or table numbers, which index usedCommands without a bounds check.
static bool Used(uint32_t command) {
    return g_State.usedCommands[command] != 0;
}

// ---------------------------------------------------------------------------
// Modules
// ---------------------------------------------------------------------------

int32_t FindModule(const char *name) {
    // An unknown name maps to slot 0, the scratch record, so a lookup never fails.
    auto found = g_State.moduleSlots.find(name);
    return found == g_State.moduleSlots.end() ? 0 : found->second;
}

// Slot 0, the scratch record, is not counted.
int32_t ModuleCount(void) {
    return (int32_t)g_State.modules.size() - 1;
}

zrmodule &ModuleAt(int32_t slot) {
    return g_State.modules[(size_t)slot];
}

const std::vector<std::string> &CoreObjects(void) {
    return g_State.coreObjects;
}

// The rules name modules by literal. A name the scan never found reads and writes the flags of
// scratch slot 0.
static zrmodule &Module(const char *name) {
    return g_State.modules[(size_t)FindModule(name)];
}

// The no_ and yes_ objects of one name meet in the same record, whichever is found first.
// push_back may move the vector, so a reference from an earlier call is valid only until the next
// new module.
static zrmodule &AddModule(const std::string &name) {
    int32_t slot = FindModule(name.c_str());
    if (slot)
        return g_State.modules[(size_t)slot];
    g_State.modules.push_back(zrmodule{});
    g_State.modules.back().name = name;
    g_State.moduleSlots[name] = (int32_t)g_State.modules.size() - 1;
    return g_State.modules.back();
}

// ---------------------------------------------------------------------------
// The scan of the build folder
// ---------------------------------------------------------------------------

// The linker reads its response file as words; these bytes cannot be quoted
// there.
static bool UnsafeObjectPath(const std::string &path) {
    // The scan refuses any kept object path that holds a double quote, CR or LF.
    return path.find_first_of("\"\r\n") != std::string::npos;
}

bool ScanBuildDirectory(std::string *message, std::string *detail) {
    // The scan rebuilds all module state from empty, with slot 0 as the scratch record. A repeated
    // scan therefore drops every earlier finding and every OPTION flag.
    g_State.modules.assign(1, zrmodule{});
    g_State.moduleSlots.clear();
    g_State.coreObjects.clear();
    // OPTION reads this flag when it decides whether to drop the line records.
    g_State.playerResourceFound = FileExists(ZR_BUILD_FOLDER "zrplay.res");

    int count = 1;
    char pattern[] = ZR_BUILD_FOLDER "*.obj";
    char *patterns[] = {pattern, nullptr};
    char **found = patterns;
    ExpandArguments(&count, &found);
    std::vector<std::string> paths;
    for (int i = 0; i < count; i++) {
        std::string path = found[i];
        // Paths are lower-cased so that the sort and unique below join names that differ only in
        // case.
        CharLowerBuffA(&path[0], (DWORD)path.size());
        paths.push_back(path);
    }
    // found[0] is freed only when at least one path came back.
    if (count > 0)
        ZR_MemFree(found[0]);
    ZR_MemFree(found);
    // Byte order, bytes above 127 last; host names that differ only in case
    // are one object here.
    std::sort(paths.begin(), paths.end());
    // unique removes only adjacent copies, so it must follow the sort.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

    for (const std::string &path : paths) {
        // The name is the file name without its last extension. Example: "...\yes_print.obj" gives
        // "yes_print", which becomes module "print".
        std::string name = ZR_PathFileName(path.c_str());
        size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.resize(dot);
        CharLowerA(&name[0]);
        bool isNo = name.compare(0, 3, "no_") == 0;
        bool isYes = name.compare(0, 4, "yes_") == 0;
        // Objects with the cmd_ prefix and the stubs object are left out, because the plan names
        // them itself. Every other object that is not no_ or yes_ becomes a core object.
        if (!isNo && !isYes && (name.compare(0, 4, "cmd_") == 0 || name == "stubs"))
            continue;
        if (UnsafeObjectPath(path)) {
            *message = "INVALID OBJ FILE NAME";
            *detail = path;
            return false;
        }
        // substr drops the prefix: "no_print" gives 3 letters off, "yes_print" gives 4.
        if (isNo)
            AddModule(name.substr(3)).noObject = path;
        else if (isYes)
            AddModule(name.substr(4)).yesObject = path;
        else
            g_State.coreObjects.push_back(path);
    }

    // PlanModularBuild links one of the two objects of each module, so every module needs both.
    // The first incomplete module in slot order ends the scan, and no_ is checked before yes_.
    for (size_t slot = 1; slot < g_State.modules.size(); slot++) {
        const zrmodule &module = g_State.modules[slot];
        const char *missing = module.noObject.empty()    ? "MISSING NO_ OBJ FILE"
                              : module.yesObject.empty() ? "MISSING YES_ OBJ FILE"
                                                         : nullptr;
        if (missing) {
            *message = missing;
            *detail = module.name;
            return false;
        }
    }
    return true;
}

void PrepareModularBuild(void) {
    std::string message, detail;
    if (!ScanBuildDirectory(&message, &detail))
        ReportFatal(message.c_str(), detail.c_str());
}

// ---------------------------------------------------------------------------
// OPTION
// ---------------------------------------------------------------------------

static bool WordIs(const zrtoken &token, const char *word) {
    return token.Text() && ZR_StrICmp(token.Text(), word) == 0;
}

// Each argument that names a found module, or the word all, takes its setting from the word after
// it. That word can be off, forceoff or forceon; any other word means on. Example: "print
// forceoff" sets print.off=1 and forceOff=1. "all forceon" sets off=0 and forceOn=1 for slots 1
// and up.
int32_t CompileOptionStatement(char **output, zrtoken *args, int32_t count) {
    (void)output;
    for (int32_t i = 0; i < count; i++) {
        const char *text = args[i].Text();
        int32_t slot = text ? FindModule(text) : 0;
        bool all = slot == 0 && WordIs(args[i], "all");
        if (slot == 0 && !all)
            continue;
        // forceOn and forceOff exclude each other, because setting one clears the other. A plain
        // on or off leaves both force flags as they were.
        bool on = true, forceOn = false, forceOff = false;
        if (i + 1 < count) {
            if (WordIs(args[i + 1], "off")) {
                on = false;
            } else if (WordIs(args[i + 1], "forceoff")) {
                forceOff = true;
                on = false;
            } else if (WordIs(args[i + 1], "forceon")) {
                forceOn = true;
            }
        }
        // all covers slots 1..size-1 and leaves scratch slot 0 alone.
        size_t first = all ? 1 : (size_t)slot;
        size_t last = all ? g_State.modules.size() : (size_t)slot + 1;
        for (size_t m = first; m < last; m++) {
            zrmodule &module = g_State.modules[m];
            module.off = !on;
            if (forceOn) {
                module.forceOn = 1;
                module.forceOff = 0;
            }
            if (forceOff) {
                module.forceOff = 1;
                module.forceOn = 0;
            }
        }
        // The qualifier is met again as a word and passed over.
    }
    // Every argument token is freed, matched or not.
    for (int32_t i = 0; i < count; i++)
        FreeToken(&args[i]);
    // From the next statement on, and for every later file of the run.
    if (Module("debug").off && g_State.playerResourceFound)
        g_State.noLineRecords = true;
    return 0;
}

// ---------------------------------------------------------------------------
// The rules
// ---------------------------------------------------------------------------

void ApplyModuleRules(void) {
    // These two marks set the bytes alone, without what the commands require.
    if ((Used(CMD_TEXT) || Used(CMD_TEXTLN)) && !Used(CMD_FONTLOAD) && !Used(CMD_FONT) &&
        !Used(CMD_FONTDEFINE) && !Used(CMD_WINFONT))
        g_State.usedCommands[CMD_FONTLOAD] = 1;
    // These first marks come before the rules, so the rules below see them.
    if (!Module("htmllink").off && !Used(CMD_VAR_TEXTHTML))
        g_State.usedCommands[CMD_HOTSPOT] = 1;

    // Each off rule turns its module off when its command is unused. One command can drive several
    // modules: 1228 drives two.
    for (const zrmodulerule &rule : ModuleOffRules)
        if (!Used(rule.command))
            Module(rule.module).off = 1;

    // Zero entries in a row are skipped. A module stays as it was only if any listed command is
    // used. This table only turns modules off.
    for (const zrmodulecommands &row : ModuleKeepTable) {
        bool used = false;
        for (uint32_t command : row.commands)
            used = used || (command != 0 && Used(command));
        if (!used)
            Module(row.module).off = 1;
    }

    // The order is a cascade: htmltext off turns htmllink off, which, without CMD_HOTSPOT, turns
    // hotspots off, which can turn whens off. With the steps reordered, a later module would miss
    // the earlier change.
    if (Module("htmltext").off)
        Module("htmllink").off = 1;
    if (Module("htmllink").off && !Used(CMD_HOTSPOT))
        Module("hotspots").off = 1;
    if (Module("hotspots").off && Module("scrollboxes").off && !Used(CMD_WHENNEW))
        Module("whens").off = 1;
    // winfont copies fontdefine both ways and overrides what the keep table set for winfont.
    Module("winfont").off = Module("fontdefine").off;

    // The on rules run last. A used command turns its module back on, whatever OPTION or the
    // earlier rules set. Only forceOff in the plan can still drop it.
    for (const zrmodulerule &rule : ModuleOnRules)
        if (Used(rule.command))
            Module(rule.module).off = 0;
}

// ---------------------------------------------------------------------------
// The texts
// ---------------------------------------------------------------------------

// A line with a blank or TAB is one word to the linker only when quoted.
static std::string ResponseLine(const std::string &text) {
    // A path with a blank or TAB is quoted. Quote bytes themselves were refused by the scan.
    if (text.find_first_of(" \t") == std::string::npos)
        return text;
    return "\"" + text + "\"";
}

// Names without a rename row are used as they stand.
static const char *StubName(const char *name) {
    for (const zrstubrename &rename : StubRenames)
        if (strcmp(rename.name, name) == 0)
            return rename.stubName;
    return name;
}

// An unknown module gives false. useYes is set by the module loop of PlanModularBuild, so it is
// read only after that loop.
static bool HasYes(const char *module) {
    int32_t slot = FindModule(module);
    return slot != 0 && g_State.modules[(size_t)slot].useYes;
}

// Response order: core objects, one object per module, stubs.obj, the cmd_ objects of used
// commands, zrplay.res, the system libraries, a blank, the optional and fixed libraries, a blank,
// then the options.
zrbuildplan PlanModularBuild(void) {
    zrbuildplan plan;
    std::vector<std::string> &lines = plan.responseLines;
    for (const std::string &path : g_State.coreObjects)
        lines.push_back(ResponseLine(path));
    for (size_t slot = 1; slot < g_State.modules.size(); slot++) {
        zrmodule &module = g_State.modules[slot];
        // forceOn overrides off, and forceOff is applied last, so it wins over both.
        module.useYes = !module.off;
        if (module.forceOn)
            module.useYes = 1;
        if (module.forceOff)
            module.useYes = 0;
        lines.push_back(ResponseLine(module.useYes ? module.yesObject : module.noObject));
    }
    // Links that open pages run through these two.
    if (HasYes("htmllink")) {
        g_State.usedCommands[CMD_APPSHELL] = 1;
        g_State.usedCommands[CMD_NETOPENWEBPAGE] = 1;
    }
    lines.push_back(kStubsObj);

    std::string &assembler = plan.assemblerText;
    assembler += ".386P\r\n.model FLAT\r\nEXTRN ?STUB0@@YIXPAUzrinstance@@@Z:NEAR\r\n"
                 "_TEXT SEGMENT\r\n";
    // Commands 1..CMD_DOT-1 are covered. An empty PROC emits no bytes, so every stub label lands
    // at the single jmp to STUB0 at the end of the segment.
    for (int32_t n = 1; n < CMD_DOT; n++) {
        const char *name = CommandTable[n];
        if (g_State.usedCommands[n]) {
            lines.push_back(std::string(ZR_BUILD_FOLDER "cmd_") + name + ".obj");
            continue;
        }
        const char *stub = StubName(name);
        // Example: unused "min" gives ?cmd_minimize@@YIXPAUzrinstance@@@Z.
        assembler += std::string("?cmd_") + stub + "@@YIXPAUzrinstance@@@Z PROC NEAR\r\n";
        assembler += std::string("?cmd_") + stub + "@@YIXPAUzrinstance@@@Z ENDP\r\n";
    }
    assembler += " jmp ?STUB0@@YIXPAUzrinstance@@@Z\r\n_TEXT ENDS\r\nEND\r\n";

    lines.push_back(ZR_BUILD_FOLDER "zrplay.res");
    for (const char *library : SystemLibraries)
        lines.push_back(std::string(ZR_BUILD_FOLDER) + library + ".lib");
    // The empty lines become blank lines of the response text.
    lines.push_back("");
    if (HasYes("jpegload") || HasYes("jpegsave"))
        lines.push_back(ZR_BUILD_FOLDER "jpeg.lib");
    if (HasYes("pngload") || HasYes("pngsave"))
        lines.push_back(ZR_BUILD_FOLDER "libpng.lib");
    if (HasYes("tiffload") || HasYes("tiffsave"))
        lines.push_back(ZR_BUILD_FOLDER "libtiff.lib");
    if (HasYes("xmldoc"))
        lines.push_back(ZR_BUILD_FOLDER "libxml2.lib");
    lines.push_back(ZR_BUILD_FOLDER "Tolvane32.lib");
    lines.push_back(ZR_BUILD_FOLDER "zlib.lib");
    lines.push_back(ZR_BUILD_FOLDER "RSA.lib");
    lines.push_back("");
    for (const char *option : {"/nologo", "/subsystem:windows", "/pdb:none", "/machine:I386",
                               "/out:" ZR_BUILD_FOLDER "temp.exe"})
        lines.push_back(option);
    // Each line ends in CRLF, the last one included.
    for (const std::string &line : lines)
        plan.responseText += line + "\r\n";
    return plan;
}

// ---------------------------------------------------------------------------
// Files and tools
// ---------------------------------------------------------------------------

char *ReadWholeFile(const char *path) {
    FILE *file = PlatformFopen(path, "rb");
    if (!file)
        return nullptr;
    std::string bytes;
    char buffer[65536];
    size_t n;
    // The file is read in chunks until fread yields nothing, so its size never has to be known.
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    fclose(file);
    // An empty file returns null, just like one that cannot be opened.
    if (bytes.empty())
        return nullptr;
    // The extra byte holds the terminating zero. The caller owns the block.
    char *block = (char *)ZR_MemAlloc(bytes.size() + 1);
    if (!block)
        FatalOutOfMemory();
    memcpy(block, bytes.data(), bytes.size());
    block[bytes.size()] = 0;
    return block;
}

void RunCommand(const char *commandLine) {
    // CreateProcessA may write into the line.
    std::vector<char> line(commandLine, commandLine + strlen(commandLine) + 1);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
    startup.wShowWindow = SW_MINIMIZE;
    PROCESS_INFORMATION process;
    memset(&process, 0, sizeof process);
    // Handles are inherited. A failed start returns with no report.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &startup, &process))
        return;
    // No exit code is read. Success is judged afterwards by the file the tool leaves.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

// Writes a whole text and closes the file; false when either fails.
static bool WriteAndClose(FILE *file, const std::string &text) {
    // fclose runs even after a short write, so the file is closed exactly once.
    bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && ok;
}

// The rules come before the plan because the plan reads the off flags.
void BuildModularPlayer(void) {
    ApplyModuleRules();
    zrbuildplan plan = PlanModularBuild();

    // Both files are opened before anything is deleted, so an unwritable folder fails before the
    // old player is removed.
    FILE *assembler = PlatformFopen(kStubsAsm, "wb");
    if (!assembler)
        ReportFatal("Failure Writing", kStubsAsm);
    FILE *response = PlatformFopen(kResponseFile, "wb");
    if (!response) {
        fclose(assembler);
        ReportFatal("Failure Writing", kResponseFile);
    }

    // Old outputs are removed first, so a file that exists afterwards was made by this run. The
    // loop below checks that the removal took.
    DeleteFileA(kStubsObj);
    DeleteFileA(kPlayer);
    DeleteFileA(kLinked);
    // A leftover would pass for the output of a tool that failed.
    for (const char *stale : {kStubsObj, kPlayer, kLinked}) {
        if (FileExists(stale)) {
            fclose(assembler);
            fclose(response);
            ReportFatal("Failure Writing", stale);
        }
    }

    // WriteAndClose has closed the assembler file, so only the response file is still open.
    if (!WriteAndClose(assembler, plan.assemblerText)) {
        fclose(response);
        ReportFatal("Failure Writing", kStubsAsm);
    }
    if (!WriteAndClose(response, plan.responseText))
        ReportFatal("Failure Writing", kResponseFile);

    RunCommand(kAssemblerCommand);
    if (!FileExists(kStubsObj))
        ReportFatal("ASSEMBLY ERROR", ReadWholeFile(kAssemblerLog));
    RunCommand(kLinkerCommand);
    if (!FileExists(kLinked))
        ReportFatal("LINK ERROR", ReadWholeFile(kLinkerLog));

    // The logs and the stub source are removed only on this success path.
    DeleteFileA(kAssemblerLog);
    DeleteFileA(kStubsAsm);
    // kPlayer was deleted above. This matters because MoveFileA fails when its target exists.
    if (!MoveFileA(kLinked, kPlayer))
        ReportFatal("Failure Writing", kPlayer);
    DeleteFileA(kLinkerLog);
}
