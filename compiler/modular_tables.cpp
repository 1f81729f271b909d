// The fixed tables of the modular player build, as command numbers of the
// command table. Repeated dependency rows are harmless: a marked command
// stops the marking at once.
#include "compiler/modular.h"

// Rows are grouped by command. MarkCommandUsed follows only the first unbroken run of rows for a
// command, so a new row must go next to the other rows of its command. Marking command 0 marks
// every row of that first group, and each of those marks pulls in its own rows in turn.
const zrdependency DependencyTable[ZR_DEPENDENCY_ROWS] = {
    // Always required.
    {0, 1}, {0, 1}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 10},
    {0, 10}, {0, 11}, {0, 11}, {0, 11}, {0, 12}, {0, 31}, {0, 43}, {0, 63}, {0, 406}, {0, 535},
    {0, 580}, {0, 589}, {0, 647}, {0, 655}, {0, 682}, {0, 733}, {0, 766}, {0, 1259},
    // The antialiased drawing commands.
    {165, 425}, {165, 477}, {166, 425}, {166, 477}, {167, 425}, {167, 477}, {168, 425}, {168, 477},
    {169, 425}, {169, 477}, {170, 425}, {170, 477}, {171, 425}, {171, 477}, {172, 425}, {172, 477},
    {173, 425}, {173, 477},
    {202, 200},
    {389, 1411},
    {401, 1414},
    {419, 1}, {419, 2}, {419, 537}, {419, 546}, {419, 556}, {419, 717}, {419, 719},
    {422, 421},
    {466, 465},
    {489, 488},
    {510, 533}, {510, 535}, {510, 546}, {510, 548}, {510, 556},
    {714, 638}, {714, 638}, {714, 1382}, {714, 1388}, {714, 1394}, {714, 1395},
    {717, 719},
    {719, 2}, {719, 43},
    {724, 537}, {724, 546}, {724, 556}, {724, 558}, {724, 560}, {724, 564}, {724, 570},
    {775, 771}, {775, 867},
    {783, 771}, {783, 792}, {783, 822},
    {789, 924},
    {880, 735},
    {881, 736},
    {903, 891}, {903, 891},
    {943, 80},
    {1228, 389}, {1228, 419}, {1228, 1411}, {1228, 924},
    {1250, 389}, {1250, 1411},
    {1394, 212},
    {45, 44},
    {407, 406},
    {583, 580},
    {734, 733},
    {806, 801},
    {798, 801},
    {828, 801},
};

// ApplyModuleRules uses these first: a module turns off when its command is unused. One command
// may turn off several modules, as 1228 does for htmltext and htmllink. Later steps, the keep
// table, the cascade and the on rules, may change the result, so a row here is only a first word.
const zrmodulerule ModuleOffRules[ZR_MODULE_OFF_RULES] = {
    {1228, "htmltext"}, {1228, "htmllink"}, {1250, "rtftext"}, {419, "hotspots"},
    {389, "fontdefine"}, {556, "layers"},   {1411, "winfont"},
};

// ApplyModuleRules uses these last, so a used command turns its module on over any OPTION off or
// earlier rule. Only forceOff, applied in PlanModularBuild, still wins over them. A module may
// appear in many rows, and any one used command of those rows is enough. One command may also turn
// on several modules: 724 turns on whens, layers and scrollboxes.
const zrmodulerule ModuleOnRules[ZR_MODULE_ON_RULES] = {
    {126, "database"},
    {389, "fontdefine"},
    {389, "winfont"}, {1411, "winfont"},
    {396, "fontload"},
    {403, "ftp"},
    {419, "hotspots"},
    {419, "whens"}, {724, "whens"}, {1357, "whens"},
    {420, "http"},
    {1513, "fades"}, {441, "fades"},
    {471, "panview"},
    {481, "bmpsave"},
    {483, "gifsave"},
    {485, "pngsave"},
    {486, "tiffsave"},
    {1516, "input"}, {1517, "input"}, {505, "input"}, {512, "input"}, {507, "input"},
    {510, "input"},
    {555, "layers"}, {724, "layers"},
    {688, "print"}, {689, "print"}, {690, "print"}, {691, "print"}, {692, "print"},
    {693, "print"}, {694, "print"}, {695, "print"}, {696, "print"}, {697, "print"},
    {698, "print"}, {699, "print"},
    {724, "scrollboxes"},
    {1525, "sound"},
    {922, "measure"}, {923, "measure"}, {926, "measure"}, {924, "measure"}, {927, "measure"},
    {928, "measure"}, {932, "measure"}, {934, "measure"}, {935, "measure"}, {936, "measure"},
    {953, "debug"},
    {1228, "htmltext"},
    {1250, "rtftext"},
};

// Modules that stay in only when one of their commands is used; a zero ends
// a row's list.
const zrmodulecommands ModuleKeepTable[ZR_MODULE_KEEP_ROWS] = {
    {"input", {1516, 1517, 505, 512, 507, 510}},
    {"xmldoc", {1486, 1488, 1487, 1485}},
    {"measure", {922, 923, 926, 927, 928, 932, 934, 935, 936, 924}},
    {"print", {688, 689, 690, 691, 692, 693, 694, 695, 696, 697, 698, 699}},
    {"winfont", {389, 1411}},
    {"fontload", {384, 396}},
    {"fades", {1513, 1515, 441, 446}},
    {"debug", {953, 1260}},
};

// These are linked in this order after zrplay.res. Each becomes the build folder, the name and
// ".lib", one response line each, before the blank line and the optional libraries.
const char *const SystemLibraries[ZR_SYSTEM_LIBRARIES] = {
    "libcmt",  "oldnames", "kernel32", "gdi32",    "comdlg32", "advapi32",
    "shell32", "winmm",    "user32",   "version",  "wsock32",  "msimg32",
    "uuid",    "winspool", "ole32",    "oleaut32", "odbc32",   "odbccp32",
};

// Command names that are not usable as the player's function names.
const zrstubrename StubRenames[ZR_STUB_RENAMES] = {
    {"min", "minimize"}, {"max", "maximize"}, {"int", "integer"}, {"float", "floating"}};
