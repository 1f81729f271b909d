// Reading items through their handles, and the value tests. Everything
// answers 0, NULL or false for values that are not live items; the kind
// bits under a handle's tag are not looked at.
#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

namespace {

// The data of a live item of the given type, else NULL.
char *TypedData(zrvalue handle, uint32_t type) {
    zrtableread section;
    zritem *record = ZR_LiveRecord(handle);
    return record && record->type == type ? record->data : nullptr;
}

} // namespace

char *ZR_ItemData(zrvalue handle) {
    zrtableread section;
    zritem *record = ZR_LiveRecord(handle);
    return record ? record->data : nullptr;
}

uint64_t ZR_ItemLength(zrvalue handle) {
    zrtableread section;
    zritem *record = ZR_LiveRecord(handle);
    return record ? record->length : 0;
}

uint32_t ZR_GetItemType(zrvalue handle) {
    zrtableread section;
    zritem *record = ZR_LiveRecord(handle);
    return record ? record->type : ZR_TYPE_INVALID;
}

zrarray *ZR_ArrayData(zrvalue handle) {
    return reinterpret_cast<zrarray *>(TypedData(handle, ZR_TYPE_ARRAY));
}

zrarrayindex *ZR_ArrayIndexData(zrvalue handle) {
    return reinterpret_cast<zrarrayindex *>(TypedData(handle, ZR_TYPE_ARRAYINDEX));
}

void *ZR_DllData(zrvalue handle) {
    return TypedData(handle, ZR_TYPE_DLL);
}

void *ZR_DllFuncData(zrvalue handle) {
    return TypedData(handle, ZR_TYPE_DLLFUNC);
}

void *ZR_WhenData(zrvalue handle) {
    return TypedData(handle, ZR_TYPE_WHEN);
}

uint64_t ZR_ItemNativeFunction(zrvalue handle) {
    zrtableread section;
    zritem *record = ZR_LiveRecord(handle);
    return record && (record->flags & ZR_ITEM_NATIVE_FUNCTION) ? record->extra : 0;
}

bool ZR_IsString(zrvalue value) {
    return ZR_GetItemType(value) == ZR_TYPE_STRING;
}
bool ZR_IsArray(zrvalue value) {
    return ZR_GetItemType(value) == ZR_TYPE_ARRAY;
}
bool ZR_IsArrayIndex(zrvalue value) {
    return ZR_GetItemType(value) == ZR_TYPE_ARRAYINDEX;
}
bool ZR_IsDll(zrvalue value) {
    return ZR_GetItemType(value) == ZR_TYPE_DLL;
}
bool ZR_IsDllFunc(zrvalue value) {
    return ZR_GetItemType(value) == ZR_TYPE_DLLFUNC;
}
bool ZR_IsWhen(zrvalue value) {
    return ZR_GetItemType(value) == ZR_TYPE_WHEN;
}

bool ZR_CodeIsNull(zrcodeword code) {
    return code == ZR_NULL_CODE;
}
bool ZR_ValueIsNull(zrvalue value) {
    return value == ZR_NULL_HANDLE;
}

// Raw words: interned strings compare by handle.
bool ZR_CodeEquals(zrcodeword a, zrcodeword b) {
    return a == b;
}
bool ZR_ValueEquals(zrvalue a, zrvalue b) {
    return a == b;
}
bool ZR_ValueDiffers(zrvalue a, zrvalue b) {
    return a != b;
}
