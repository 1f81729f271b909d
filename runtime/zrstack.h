// The script instance's value stack and argument frames, its variables and
// per-instance tables, and the command bodies that work on the stack
// (argument spreading, list commands, string search). The player calls
// these; the compiler builds no instance. Included by runtime/zrruntime.h.
#ifndef ZR_RUNTIME_ZRSTACK_H
#define ZR_RUNTIME_ZRSTACK_H

#include <cstdint>

#include "runtime/zritems.h"

struct zrarray;
struct zrarrayindex;

// Runtime error codes given to StubRuntimeError / StubRuntimeErrorValue.
#define ZR_ERR_STACK_SHORT (-1)
#define ZR_ERR_ENV_VAR (-6)
#define ZR_ERR_NO_FRAME (-8)
#define ZR_ERR_STACK_FULL (-9)
#define ZR_ERR_BAD_POINTER (-18)

// A native getter or setter: a command body that takes the instance.
typedef void (*zrnativefunction)(zrinstance *instance);

// ---------------------------------------------------------------------------
// Value stack and argument frames. Index 0 is the top cell. Pushes add
// nothing outside [spLimit, spEnd): a refused push reports -9 and returns
// false (ZR_StackPushResult then releases the reference it was handed).
// ---------------------------------------------------------------------------

// Attaches a caller-owned array of n cells as an empty stack and clears the
// variables' and WHEN list's slots.
void ZR_InstanceInit(zrinstance *instance, zrvalue *cells, int64_t n);
int64_t ZR_StackDepth(const zrinstance *instance);
// Cell i, or the null handle outside the stack.
zrvalue ZR_StackCell(const zrinstance *instance, int64_t i);
// Address of cell i, or NULL outside the stack.
zrvalue *ZR_StackSlot(const zrinstance *instance, int64_t i);
bool ZR_IsFrameMarker(zrvalue value);

bool ZR_StackPush(zrinstance *instance, zrvalue value);
bool ZR_StackPushResult(zrinstance *instance, zrvalue value);
bool ZR_StackPushInt(zrinstance *instance, int64_t number);
zrvalue ZR_StackPopValue(zrinstance *instance);
void ZR_StackPopRelease(zrinstance *instance);
void ZR_StackDropArg(zrinstance *instance, int64_t *count);
void ZR_StackDropArgs(zrinstance *instance, int64_t *count);
int64_t ZR_StackClampCount(zrinstance *instance, int64_t *count);

// Index 0 to depth (depth inserts at the bottom); full: -9, else outside: -1.
bool ZR_StackInsertAt(zrinstance *instance, int64_t i, zrvalue value);
bool ZR_StackInsertRefAt(zrinstance *instance, int64_t i, zrvalue value);
bool ZR_StackRemoveAt(zrinstance *instance, int64_t i);
bool ZR_StackDeleteAt(zrinstance *instance, int64_t i);
void ZR_StackDeleteArg(zrinstance *instance, int64_t *count, int64_t i);
void ZR_StackRemoveBelow(zrinstance *instance, int64_t k, int64_t n);

void ZR_StackReverseTop(zrinstance *instance, int32_t n);
void ZR_StackReverse(zrinstance *instance, int64_t start);
void ZR_StackInterleave(zrinstance *instance, int64_t start);

bool ZR_StackPushFrame(zrinstance *instance);
int64_t ZR_StackArgCount(zrinstance *instance);
int64_t ZR_StackPopFrame(zrinstance *instance);
void ZR_StackDropFrame(zrinstance *instance);

// ---------------------------------------------------------------------------
// Variables, name resolution and script teardown. Slots are addresses of
// zrvalue cells; NULL when nothing is found.
// ---------------------------------------------------------------------------

// The instance ZR_SavedVarRestore assigns in; set only by the player.
extern zrinstance *ZR_CurrentInstance;

#define ZR_VAR_BUDGET 64
#define ZR_VAR_CHAIN_MAX 32
#define ZR_ENV_NAME_MAX 255
#define ZR_ENV_VALUE_BUFFER 32766
#define ZR_POINTER_TEXT_MAX 0x40000000u
// The type filter that lets every variable through.
#define ZR_TYPE_ANY 0xFFFFFFFFu

zrvalue *ZR_FramesFind(zrinstance *instance, zrvalue name, zrvalue **frameOut, uint8_t strict);
zrvalue *ZR_VarResolve(zrinstance *instance, zrvalue name, zrvalue **frameOut, uint8_t create,
                       int32_t budget, uint8_t noFollow, uint8_t chainNoCreate);
zrvalue *ZR_ArrayIndexResolve(zrinstance *instance, zrvalue *slot, uint8_t create, int32_t budget);
zrvalue *ZR_ItemInlineSlot(zrvalue value);
zrvalue *ZR_VarFind(zrinstance *instance, zrvalue name, uint8_t create, uint8_t noFollow,
                    uint8_t chainNoCreate);
zrvalue *ZR_VarFindByValue(zrinstance *instance, zrvalue value, uint8_t create, uint8_t noFollow,
                           uint8_t chainNoCreate);
zrvalue *ZR_VarLookupOrSelf(zrinstance *instance, zrvalue *slot);
zrvalue *ZR_VarFindOrCreate(zrinstance *instance, zrvalue name);
zrvalue *ZR_VarCreateGlobal(zrinstance *instance, zrvalue name);
zrvalue *ZR_VarCreateGlobalByValue(zrinstance *instance, zrvalue value);
zrvalue *ZR_VarCreateUp(zrinstance *instance, zrvalue name, uint32_t n);
zrvalue *ZR_ArrayIndexCreate(zrinstance *instance, zrvalue name, zrvalue *frameSlot);

// The value a name stands for. Found and unchanged values are borrowed;
// text from a pointer, the environment and getter results carry a reference.
zrvalue ZR_VarEvaluate(zrinstance *instance, zrvalue name, uint8_t reportErrors);
// As ZR_VarEvaluate, but the result always carries one reference.
zrvalue ZR_VarEvaluateOwned(zrinstance *instance, zrvalue name, uint8_t reportErrors);
zrvalue ZR_EnvVarGet(zrinstance *instance, const char *text, uint8_t reportErrors);
bool ZR_IsPointerItem(zrvalue value);
void ZR_VarAssign(zrinstance *instance, zrvalue name, zrvalue value);
void ZR_VarRemove(zrinstance *instance, zrvalue name);
int64_t ZR_ArgsExpandWildcards(zrinstance *instance, int64_t start, uint32_t typeFilter,
                               int64_t *count, int64_t n, uint8_t matchAll);
void ZR_VarsFree(zrinstance *instance, uint32_t typeFilter, int64_t n);
void ZR_VarsFreeCommand(zrinstance *instance, uint32_t typeFilter);
// A saved variable has the layout of zrelement: value, name, attribute.
void ZR_SavedVarClear(zrelement *record);
void ZR_SavedVarRestore(zrelement *record);

uint32_t ZR_InstTableGet(zrinstance *instance, zrvalue key);
zrvalue ZR_InstTableSet(zrinstance *instance, zrvalue key, uint32_t number);
void ZR_InstTableRemove(zrinstance *instance, zrvalue key);
zrvalue ZR_InstValueGet(zrinstance *instance, zrvalue key);
zrvalue ZR_InstValueSet(zrinstance *instance, zrvalue key, zrvalue value);
void ZR_InstValueRemove(zrinstance *instance, zrvalue key);

void ZR_ScriptFree(zrinstance *instance, uint8_t full);

// ---------------------------------------------------------------------------
// Arrays reached through names
// ---------------------------------------------------------------------------

zrarray *ZR_ArrayOfValueOrName(zrinstance *instance, zrvalue value);
zrvalue *ZR_SlotArrayResolve(zrinstance *instance, zrvalue *slot, uint8_t flagA, uint8_t flagB);
zrarrayindex *ZR_SlotArrayIndexMake(zrinstance *instance, zrvalue *slot, zrvalue *out);
// The predefined registry key named by the top cell's text (any case), else
// 0. The cell is upper-cased in place.
uint64_t ZR_GetRegistryRoot(zrinstance *instance);

// ---------------------------------------------------------------------------
// Argument evaluation and spreading. The spreading calls return the count
// raised by the values really pushed; the first refused push ends the
// command's pushing.
// ---------------------------------------------------------------------------

// An ARRAY nested deeper than this is pushed whole (it may contain itself).
#define ZR_SPREAD_DEPTH_MAX 64

int64_t ZR_StackPushSpread(zrinstance *instance, zrvalue value, int64_t count, uint32_t mode,
                           uint8_t keys, uint8_t attribs, uint8_t skipPlain,
                           uint8_t integerKeysOnly);
int64_t ZR_StackPushArray(zrinstance *instance, zrvalue value, int64_t count, uint32_t mode,
                          uint8_t keys, uint8_t attribs, uint8_t integerKeysOnly);
bool ZR_ArrayHasIntegerKey(zrarray *record, uint8_t keys);
void ZR_ArgsSpreadValues(zrinstance *instance, uint32_t mode, uint8_t keys, uint8_t attribs,
                         uint8_t reportErrors, uint8_t integerKeysOnly);
void ZR_ArgSpreadValue(zrinstance *instance, uint32_t mode);
void ZR_ArgsEvaluate(zrinstance *instance, uint32_t mode);

// ---------------------------------------------------------------------------
// List and string-search command bodies.
// ---------------------------------------------------------------------------

// Expansions of one flattening call; past it an ARRAY (which may contain
// itself) stays one value.
#define ZR_FLATTEN_EXPANSIONS_MAX 1048576

zrvalue ZR_StringSlice(zrinstance *instance, const char *text, int64_t length, int64_t start,
                       int64_t n);
zrvalue ZR_StrSearchResult(zrinstance *instance, uint32_t mode, const char *haystack, int64_t p,
                           int64_t length, int64_t needleLength);
void ZR_StrSearchArgs(zrinstance *instance, uint32_t mode, uint8_t countOnly);
int64_t ZR_ArgsFlatten(zrinstance *instance, int64_t *count);
// The work of one ARRAY search over keys: keys tested and cells pushed by
// expanding key ARRAYs together. A key ARRAY that holds itself yields its
// keys again at every expansion; the search ends when this is spent.
#define ZR_SEARCH_WORK_MAX 2097152

// Expands the top argument while it is an ARRAY. Each expansion costs the
// cells it pushes plus one, taken off *budget when a budget is given, else
// off ZR_FLATTEN_EXPANSIONS_MAX; it stops when the budget is spent: a caller
// that flattens in a loop shares one budget, so a key ARRAY that holds
// itself cannot keep it going.
int64_t ZR_ArgsFlattenTop(zrinstance *instance, int64_t *count, int64_t *budget = nullptr);
// The value order of the list commands; turns cells into text as it
// compares them. A qsort comparator over zrvalue cells.
int ZR_ValueCompare(const void *a, const void *b);
int64_t ZR_ArgsSort(zrinstance *instance);
int64_t ZR_ArgsReverse(zrinstance *instance);
void ZR_ArraySearchArgs(zrinstance *instance, int64_t skip, uint8_t negate);
void ZR_ArrayShiftKeys(zrvalue *slot, int64_t at, int64_t n, zrarray *source);

#endif
