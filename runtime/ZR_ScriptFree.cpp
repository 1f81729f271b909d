// Ending a script run: value slots, the frames above level 1 (and the
// globals when full), the value stack, the WHEN list when full, the
// constants, and the script itself, in that order.
#include <cstring>

#include "runtime/zrruntime.h"

namespace {

void FreeWhenList(zrinstance *instance) {
    const uint32_t line = __LINE__;
    ZR_Lock(5, __FILE__, line);
    if (zrarray *record = ZR_ArrayData(instance->whenList)) {
        // Each WHEN record's first field is the player's; it keeps its value
        // past the list's release.
        for (int64_t pos = record->count - 1; pos >= 0; pos--) {
            zrelement *element = ZR_ArrayRecAt(record, pos);
            void *when = element ? ZR_WhenData(element->value) : nullptr;
            if (when && ZR_ItemLength(element->value) >= sizeof(zrvalue)) {
                zrvalue first;
                memcpy(&first, when, sizeof first);
                ZR_ItemAddRef(first);
            }
        }
    }
    ZR_SlotFree(&instance->whenList);
    ZR_Unlock(5, __FILE__, line);
}

} // namespace

void ZR_ScriptFree(zrinstance *instance, uint8_t full) {
    if (!instance || !instance->script)
        return;
    instance->scriptWord = 0;
    for (zrvalueslot &slot : instance->valueSlots)
        ZR_SlotRelease(&slot.value);
    memset(instance->valueSlots, 0, sizeof instance->valueSlots);
    instance->valueSlotsWord = 0;

    while (instance->level >= 2) {
        ZR_ArrayDeleteKey(instance, &instance->frames, ZR_MakeInt(instance->level));
        instance->level--;
    }
    if (full)
        ZR_ArrayDeleteKey(instance, &instance->frames, ZR_MakeInt(0));

    StubScriptFreeHook(instance);

    while (ZR_StackDepth(instance) > 0)
        ZR_StackPopRelease(instance);
    // No frame is open on an empty stack.
    instance->framePos = 0;

    if (full && ZR_IsArray(instance->whenList))
        FreeWhenList(instance);

    if (instance->constants) {
        for (int32_t i = 0; i < instance->constantCount; i++)
            ZR_ItemReleaseFixed(instance->constants[i]);
        ZR_MemFree(instance->constants);
        instance->constants = nullptr;
    }

    zrvalue script = *instance->script;
    instance->script = nullptr;
    ZR_ItemRelease(script);
}
