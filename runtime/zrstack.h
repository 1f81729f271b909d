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

#endif
