// Command bodies that replace name arguments by their (spread) values in
// place. Evaluation results are owned here and released once spread.
#include "runtime/zrruntime.h"
#include "runtime/zrstack_internal.h"

namespace {

// Every argument of the popped frame evaluated and spread; the arguments then
// go from under the new values.
void SpreadAll(zrspread *run, uint8_t reportErrors) {
    zrinstance *instance = run->instance;
    int64_t n = ZR_StackPopFrame(instance);
    int64_t k = 0;
    for (int64_t i = n - 1; i >= 0; i--) {
        zrvalue value = ZR_VarEvaluateOwned(instance, ZR_StackCell(instance, i + k), reportErrors);
        k = ZR_SpreadValue(run, value, k, 1);
        ZR_ItemRelease(value);
    }
    ZR_StackRemoveBelow(instance, k, n);
}

} // namespace

void ZR_ArgsSpreadValues(zrinstance *instance, uint32_t mode, uint8_t keys, uint8_t attribs,
                         uint8_t reportErrors, uint8_t integerKeysOnly) {
    zrspread run = {instance, mode, keys, attribs, integerKeysOnly, false, 0};
    // No arguments: the frame is closed, as ZR_ArgsEvaluate closes it.
    if (ZR_IsFrameMarker(ZR_StackCell(instance, 0))) {
        ZR_StackDropFrame(instance);
        return;
    }
    if (ZR_IsFrameMarker(ZR_StackCell(instance, 1))) {
        zrvalue value = ZR_VarEvaluateOwned(instance, ZR_StackCell(instance, 0), reportErrors);
        zrvalue name = ZR_StackPopValue(instance);
        ZR_StackDropFrame(instance);
        ZR_SpreadValue(&run, value, 0, 1);
        ZR_ItemRelease(name);
        ZR_ItemRelease(value);
        return;
    }
    SpreadAll(&run, reportErrors);
}

void ZR_ArgSpreadValue(zrinstance *instance, uint32_t mode) {
    zrvalue value = ZR_VarEvaluateOwned(instance, ZR_StackCell(instance, 0), 1);
    zrvalue name = ZR_StackPopValue(instance);
    ZR_StackDropFrame(instance);
    if (ZR_IsTimer(value)) {
        if (ZR_StackPushInt(instance, ZR_FixedToMs(int64_t(ZR_TimerValue(value)), 0)))
            instance->changed = 1;
    } else if (ZR_IsArray(value) && mode != 1) {
        ZR_StackPushArray(instance, value, 0, mode, 0, 0, 0);
    } else {
        ZR_StackPush(instance, value);
    }
    ZR_ItemRelease(name);
    ZR_ItemRelease(value);
}

void ZR_ArgsEvaluate(zrinstance *instance, uint32_t mode) {
    zrspread run = {instance, mode, 0, 0, 0, false, 0};
    SpreadAll(&run, 1);
}
