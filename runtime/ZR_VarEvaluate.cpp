// Evaluating a name: the variable's value, else text behind a pointer-like
// item, a native getter's results or an environment variable.
#include <cstring>

#include "platform/win32.h"
#include "runtime/zrruntime.h"

namespace {

// Pushes the two markers of a native call; false (nothing left pushed) when
// the stack has no room for both.
bool OpenNativeFrames(zrinstance *instance) {
    if (!ZR_StackPushFrame(instance))
        return false;
    if (!ZR_StackPushFrame(instance)) {
        ZR_StackDropFrame(instance);
        return false;
    }
    return true;
}

zrvalue FromGetter(zrinstance *instance, zrnativefunction getter) {
    if (!OpenNativeFrames(instance))
        return ZR_NULL_HANDLE;
    getter(instance);
    int64_t n = ZR_StackPopFrame(instance);
    zrvalue result = ZR_NULL_HANDLE;
    if (n >= 2) {
        result = ZR_ArrayNew();
        for (int64_t i = 0; i < n; i++)
            ZR_ArrayAppend(&result, ZR_StackCell(instance, i), ZR_NULL_HANDLE);
    } else if (n == 1) {
        result = ZR_ItemAddRef(ZR_StackCell(instance, 0));
    }
    ZR_StackDropArgs(instance, &n);
    return result;
}

zrvalue FromPointer(zrinstance *instance, zrvalue name, uint8_t reportErrors) {
    const char *text = reinterpret_cast<const char *>(uintptr_t(StubMemoryAddress(name)));
    if (!IsBadStringPtrA(text, ZR_POINTER_TEXT_MAX))
        return ZR_ItemAddText(text, int64_t(strnlen(text, ZR_POINTER_TEXT_MAX)), 0);
    if (reportErrors) {
        // The text is made in a cell of our own: the caller's stays as it is.
        zrvalue copy = ZR_ItemAddRef(name);
        StubRuntimeErrorValue(instance, ZR_ERR_BAD_POINTER, ZR_SlotText(instance, &copy));
        ZR_ItemRelease(copy);
    }
    return ZR_NULL_HANDLE;
}

zrvalue Evaluate(zrinstance *instance, zrvalue name, uint8_t reportErrors, bool owned) {
    if (ZR_IsArray(name) || ZR_IsTimer(name))
        return owned ? ZR_ItemAddRef(name) : name;
    if (zrvalue *slot = ZR_VarResolve(instance, name, nullptr, 0, ZR_VAR_BUDGET, 0, 0))
        return owned ? ZR_ItemAddRef(*slot) : *slot;
    if (ZR_IsPointerItem(name))
        return FromPointer(instance, name, reportErrors);
    if (ZR_IsNumeric(name) || !ZR_IsString(name))
        return ZR_NULL_HANDLE;
    zrvalue lookup = StubResolveVarName(instance, name);
    zrvalue *slot = ZR_VarResolve(instance, lookup, nullptr, 0, ZR_VAR_BUDGET, 0, 0);
    ZR_ItemRelease(lookup);
    if (slot)
        return owned ? ZR_ItemAddRef(*slot) : *slot;
    auto getter = reinterpret_cast<zrnativefunction>(uintptr_t(StubNativeGetter(name)));
    if (!getter)
        return ZR_EnvVarGet(instance, ZR_ItemData(name), reportErrors);
    return FromGetter(instance, getter);
}

} // namespace

bool ZR_IsPointerItem(zrvalue value) {
    uint32_t type = ZR_GetItemType(value);
    return type == ZR_TYPE_POINTER || type == ZR_TYPE_MEMBUF || type == ZR_TYPE_RECT ||
           type == ZR_TYPE_AREA;
}

zrvalue ZR_VarEvaluate(zrinstance *instance, zrvalue name, uint8_t reportErrors) {
    return Evaluate(instance, name, reportErrors, false);
}

zrvalue ZR_VarEvaluateOwned(zrinstance *instance, zrvalue name, uint8_t reportErrors) {
    return Evaluate(instance, name, reportErrors, true);
}

zrvalue ZR_EnvVarGet(zrinstance *instance, const char *text, uint8_t reportErrors) {
    size_t length = text ? strlen(text) : 0;
    if (length >= 1 && length <= ZR_ENV_NAME_MAX) {
        char buffer[ZR_ENV_VALUE_BUFFER];
        DWORD n = GetEnvironmentVariableA(text, buffer, sizeof buffer);
        // A value that does not fit comes back as the size it needs.
        if (n > 0 && n < sizeof buffer)
            return ZR_ItemAddText(buffer, int64_t(n), 0);
    }
    if (reportErrors)
        StubRuntimeErrorValue(instance, ZR_ERR_ENV_VAR, text ? text : "");
    return ZR_NULL_HANDLE;
}
