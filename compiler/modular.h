// Used-command flags and the modular player build: the scan of the build
// folder, the OPTION statement, the module rules, the stub and response
// files and the runs of the assembler and the linker.
#ifndef ZR_COMPILER_MODULAR_H
#define ZR_COMPILER_MODULAR_H

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/commands.h"
#include "compiler/token.h"

// The folder the player's objects, resource, libraries and tools lie in.
#define ZR_BUILD_FOLDER "c:\\Morvenlith\\Release\\"

// One optional part of the player, linked as its yes_ or its no_ object.
struct zrmodule {
    uint8_t off;
    uint8_t forceOn;
    uint8_t forceOff;
    uint8_t useYes;
    std::string yesObject; // full paths, empty until found
    std::string noObject;
    std::string name; // lower case
};

struct zrdependency {
    uint32_t command;
    uint32_t required;
};

struct zrmodulerule {
    uint32_t command;
    const char *module;
};

struct zrmodulecommands {
    const char *module;
    uint32_t commands[12];
};

struct zrstubrename {
    const char *name;
    const char *stubName;
};

#define ZR_DEPENDENCY_ROWS 106
#define ZR_MODULE_OFF_RULES 7
#define ZR_MODULE_ON_RULES 53
#define ZR_MODULE_KEEP_ROWS 8
#define ZR_SYSTEM_LIBRARIES 18
#define ZR_STUB_RENAMES 4

extern const zrdependency DependencyTable[ZR_DEPENDENCY_ROWS];
extern const zrmodulerule ModuleOffRules[ZR_MODULE_OFF_RULES];
extern const zrmodulerule ModuleOnRules[ZR_MODULE_ON_RULES];
extern const zrmodulecommands ModuleKeepTable[ZR_MODULE_KEEP_ROWS];
extern const char *const SystemLibraries[ZR_SYSTEM_LIBRARIES];
extern const zrstubrename StubRenames[ZR_STUB_RENAMES];

// Marks a command and, through the dependency table, all it requires.
void MarkCommandUsed(int32_t command);

// Before the first file of a modular run: the scan of the build folder; a
// bad folder content is fatal.
void PrepareModularBuild(void);

// The OPTION statement: module flags, and the switch that drops the _line
// records. Writes nothing; the argument texts are freed.
int32_t CompileOptionStatement(char **output, zrtoken *args, int32_t count);

// After the last file of a modular run: rules, files, tool runs, checks.
void BuildModularPlayer(void);

// The slot of a module, 0 (the scratch record) when there is none.
int32_t FindModule(const char *name);
int32_t ModuleCount(void);
// Slots 0..ModuleCount().
zrmodule &ModuleAt(int32_t slot);
// The core objects found by the scan, lower case and sorted.
const std::vector<std::string> &CoreObjects(void);

// Starts a command line and waits for it; a start that fails is left to the
// check of the tool's output.
void RunCommand(const char *commandLine);

// The whole file, zero-terminated, from the private heap; null when it
// cannot be opened or is empty.
char *ReadWholeFile(const char *path);

// Pieces of the build, apart for tests.

// Steps of the scan without the fatal: false with the message and detail of
// the failure.
bool ScanBuildDirectory(std::string *message, std::string *detail);

// The module rules, in their fixed order.
void ApplyModuleRules(void);

// The texts to write, from the state after the rules: sets each module's
// useYes and the commands the html link module needs.
struct zrbuildplan {
    std::vector<std::string> responseLines; // without line ends
    std::string responseText;
    std::string assemblerText;
};
zrbuildplan PlanModularBuild(void);

#endif
