// The compiler's run state in one place: the IF, loop, WHEN, function and
// brace-block stacks, the pending block kind, the id counters, the WITH
// depth, the declaration slot counter and the assignment handler; the atvar
// flag; the listing output and its open tails; the run's position, statement
// records and listing for the fatal report; the source names; the modular
// build's used commands and modules. ResetCompilerState resets what belongs
// to one file; ResetCompilerRun everything.
#ifndef ZR_COMPILER_COMPILESTATE_H
#define ZR_COMPILER_COMPILESTATE_H

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "compiler/commands.h"
#include "compiler/diagnostics.h"
#include "compiler/modular.h"
#include "compiler/token.h"
#include "compiler/writer.h"
#include "runtime/zrruntime.h"

// Records 1..998 are usable: a push that reaches depth 999 is refused.
#define ZR_STACK_RECORDS 1000

struct zrifrecord {
    uint32_t id;
    uint8_t elseSeen;
    uint8_t elseIfLink;
    uint32_t withDepth;
};

struct zrloopoperand {
    uint32_t present = 0;
    zrtoken token;
    uint8_t isNumber = 0;
    uint8_t isFloat = 0;
    int32_t intValue = 0;
    double value = 0;
};

struct zrlooprecord {
    uint32_t id = 0;
    uint32_t withDepth = 0;
    uint8_t isWhile = 0;
    uint8_t generatedIndex = 0;
    uint8_t noParams = 0;
    uint8_t threePart = 0;
    uint8_t negStep = 0;
    uint8_t continueUsed = 0;
    uint8_t endUsed = 0;
    zrloopoperand var, count, from, in, inarray, inarrayindex, inarrayindex0, inarrayattrib,
        inarrayattrib0, step, to, init, cond, next;
    // Loop-private variable names, empty until made ("_li12" ...).
    std::string loopCountName, lciName, loopInName, liName, loopStepName, loopSignName, loopToName;
};

// The loop records, made as deep nesting first reaches them: a record is
// large (its operands and names), and a run that nests three loops deep
// should not build and clear a thousand of them. Records stay where they are
// as the stack grows, so a reference to one outlives a deeper push.
class zrloopstack {
  public:
    zrlooprecord &operator[](size_t depth) {
        while (records.size() <= depth)
            records.emplace_back();
        return records[depth];
    }
    const zrlooprecord &operator[](size_t depth) const {
        static const zrlooprecord kUnused;
        return depth < records.size() ? records[depth] : kUnused;
    }
    // Every record back to its initial state.
    void Clear() { records.clear(); }

  private:
    std::deque<zrlooprecord> records;
};

struct zrnestrecord {
    uint32_t id;
    uint32_t withDepth;
};

// kind: 0 plain, 1 if, 2 else, 3 function, 4 loop, 5 when, 6 while, 7 with.
// startLine: the line the statement with the "{" starts on; endLine: the
// line counter at the matching "}".
struct zrblockrecord {
    uint32_t kind;
    uint32_t startLine;
    uint32_t endLine;
};

// "=" reductions and the SET, LOCAL and GLOBAL statements.
typedef int32_t (*zrassignhandler)(char **output, zrtoken *args, int32_t count);

struct zrcompilestate {
    zrifrecord ifStack[ZR_STACK_RECORDS];
    int32_t ifDepth;
    uint32_t ifId;
    zrloopstack loopStack;
    int32_t loopDepth;
    uint32_t loopId; // shared by WHILE and BEGINLOOP/FOR
    zrnestrecord whenStack[ZR_STACK_RECORDS];
    int32_t whenDepth;
    uint32_t whenId;
    zrnestrecord functionStack[ZR_STACK_RECORDS];
    int32_t functionDepth;
    uint32_t functionId;
    zrblockrecord blockStack[ZR_STACK_RECORDS];
    int32_t blockDepth;
    uint32_t pendingBlockKind;
    uint32_t untilId;
    uint32_t inputId;
    uint32_t imageFadeId;
    // Every wait, DELAY and FOREVER of a file takes the next one, so no two
    // of them share a timer.
    uint32_t waitId;
    int32_t withDepth;
    uint32_t declareSlot;
    zrassignhandler assignHandler;

    // Per file: for every open IF record, the depth of the head of its ELSE
    // IF chain (its own depth unless an ELSE IF pushed it), so ELSE finds the
    // head without walking down the chain. Written at every push; only
    // depths 1..ifDepth are ever read.
    int32_t ifChainHead[ZR_STACK_RECORDS];
    // Per file: tails opened and not yet closed.
    int32_t openTails;

    // 1 = "atvar" (the default), 0 = "noatvar"; carries over from file to file.
    uint8_t atVarFlag = 1;
    // Where code words go.
    zroutput output = {nullptr, nullptr, "listing"};

    // Where the run is: the line counter (advanced by the splitter) and the
    // first line of the statement read last.
    int32_t lineCounter;
    int32_t statementLine;
    // The listing a fatal report writes to listingPath before the run ends:
    // the listing buffer of the current file while it is built, or null.
    char *listing;
    const char *listingPath;
    // Where the parts of the listing written out so far went, or null: the
    // rest of the .log follows them.
    struct zrlistingstream *listingStream;
    // Statement records: only the newest ones are kept, which are all the
    // error box shows. They sit in a window of twice that many; when it is
    // full the newer half moves to its front, so the records kept stay in
    // one run.
    zrstmtrecord records[2 * kStatementRecordsShown];
    int32_t recordCount; // records kept in the window
    int32_t recordTotal; // records appended in the run

    // The source file being loaded (merges included), for the reader's
    // messages; the source name the _line records name.
    std::string loadingPath;
    std::string sourceName;
    // The .zrc path the image writer's messages name.
    const char *zrcPath;

    // The modular build: the commands the run uses, the option that leaves
    // out the _line records, whether the build folder holds the player
    // resource.
    uint8_t usedCommands[ZR_COMMAND_SLOTS];
    bool noLineRecords;
    bool playerResourceFound;
    // Slot 0 is the scratch record that an absent module name yields;
    // modules fill slots 1 on. Grown as needed: a cut table or cut names
    // would merge modules.
    std::vector<zrmodule> modules = std::vector<zrmodule>(1);
    // Name to slot, so that a folder of many modules scans in n log n.
    std::map<std::string, int32_t> moduleSlots;
    std::vector<std::string> coreObjects;
};

extern zrcompilestate g_State;

// Per file, after ZR_ItemsInit: the name-table caches, the declaration slot
// counter (1), the wait id, the IF, loop and WHEN stacks with their depths,
// ids and chain heads, the open-tail count.
void ResetCompilerState(void);
// Everything, as at the start of a run (tests and the fuzz target): the
// per-file part and the rest of the state above.
void ResetCompilerRun(void);

// Name tables other than CommandTable whose slot-0 lookup cache lives in the
// item store (the unit words, the SCRIPTOPTIONS names, the WHEN events):
// their owners register them once, before or at their first lookup, and
// ResetCompilerState drops their caches with CommandTable's. Registering a
// table again does nothing.
void RegisterPerFileNameTable(zrnametable table);

// depth + 1, or the fatal message (no detail) when that reaches 999.
int32_t PushStackDepth(int32_t *depth, const char *message);

// OpenBlock opens a brace block of the pending kind ("blocks nested too
// deep" with 1,000 open); CloseBlock closes the innermost one and writes its
// end code for its kind.
void OpenBlock(void);
void CloseBlock(char **output, uint8_t elseFollows);

// The end code of a block of one kind; elseFollows tells an IF block that an
// ELSE continues it.
typedef void (*zrblockcloser)(char **output, uint8_t elseFollows);
#define ZR_BLOCK_KINDS 8

// "loop" (any case) becomes the innermost loop's index-variable name;
// fatal "Use of @LOOP with no loop" when no loop has one. Other names stay.
std::string ResolveLoopName(const std::string &name);

#endif
