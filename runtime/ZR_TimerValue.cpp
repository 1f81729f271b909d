// TIMER items as values: their duration, 0 for anything else.
#include "runtime/zrruntime.h"

bool ZR_IsTimer(zrvalue value) {
    return ZR_GetItemType(value) == ZR_TYPE_TIMER;
}

zrtimer *ZR_TimerData(zrvalue value) {
    if (!ZR_IsTimer(value))
        return nullptr;
    return reinterpret_cast<zrtimer *>(ZR_ItemData(value));
}

zrtime ZR_TimerValue(zrvalue value) {
    return ZR_TimerElapsed(ZR_TimerData(value));
}
