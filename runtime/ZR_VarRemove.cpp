// Removing variables: one by name, or those the arguments name (patterns
// expanded).
#include "runtime/zrruntime.h"

// The innermost frame holding the name loses it and the search stops, so a variable of the same
// name further out stays.
void ZR_VarRemove(zrinstance *instance, zrvalue name) {
    if (!instance)
        return;
    for (int64_t level = instance->level; level >= 0; level--) {
        zrelement *frame = ZR_ArrayGet(&instance->frames, ZR_MakeInt(level), 1);
        if (frame && ZR_ArrayDeleteKey(instance, &frame->value, name)) {
            instance->changed = 1;
            return;
        }
    }
}

// Expanding the patterns may change count from n; each pass removes the name in stack cell 0 and
// then drops that argument.
void ZR_VarsFree(zrinstance *instance, uint32_t typeFilter, int64_t n) {
    int64_t count = n;
    ZR_ArgsExpandWildcards(instance, 0, typeFilter, &count, n, 0);
    if (count > 0)
        instance->changed = 1;
    while (count > 0) {
        ZR_VarRemove(instance, ZR_StackCell(instance, 0));
        ZR_StackDropArg(instance, &count);
    }
}

void ZR_VarsFreeCommand(zrinstance *instance, uint32_t typeFilter) {
    // The popped frame gives the number of arguments; the hook runs only when varsHookFlag is set.
    int64_t n = ZR_StackPopFrame(instance);
    ZR_VarsFree(instance, typeFilter, n);
    if (instance->varsHookFlag)
        StubVarsChangedHook(instance);
}
