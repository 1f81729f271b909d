// Attaching the player's stack cells to an instance.
#include "runtime/zrruntime.h"

void ZR_InstanceInit(zrinstance *instance, zrvalue *cells, int64_t n) {
    if (!instance)
        return;
    if (!cells || n < 0)
        n = 0;
    instance->spLimit = cells;
    // With null cells or a negative n the stack is empty: sp starts equal to spEnd, and spLimit
    // marks the other end.
    instance->spEnd = cells ? cells + n : nullptr;
    instance->sp = instance->spEnd;
    instance->framePos = 0;
    instance->frames = ZR_NULL_HANDLE;
    instance->whenList = ZR_NULL_HANDLE;
}
