// MEASURE items: the player makes them; the library reads their record.
#include "runtime/zrruntime.h"

bool ZR_IsMeasure(zrvalue value) {
    return ZR_GetItemType(value) == ZR_TYPE_MEASURE;
}

// An item too short for the record has none.
zrmeasure *ZR_MeasureData(zrvalue value) {
    if (!ZR_IsMeasure(value) || ZR_ItemLength(value) < sizeof(zrmeasure))
        return nullptr;
    return reinterpret_cast<zrmeasure *>(ZR_ItemData(value));
}
