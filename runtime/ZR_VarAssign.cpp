// Assigning to a variable, or handing the value to a native name's setter;
// restoring saved variables.
#include "runtime/zrruntime.h"
#include "runtime/zrstore_internal.h"

// The instance ZR_SavedVarRestore assigns into; while it is null, a name with a native setter is
// not assigned at all.
zrinstance *ZR_CurrentInstance = nullptr;

void ZR_VarAssign(zrinstance *instance, zrvalue name, zrvalue value) {
    if (!ZR_StoreTable())
        return;
    bool native;
    {
        // The native flag is copied out inside this scope, so the read section has closed before
        // the setter runs or the slot is stored.
        zrtableread section;
        zritem *record = ZR_LiveRecord(name);
        native = record && (record->flags & ZR_ITEM_NATIVE_NAME);
    }
    if (native) {
        auto setter = reinterpret_cast<zrnativefunction>(uintptr_t(ZR_ItemNativeFunction(name)));
        if (!instance || !setter)
            return;
        // Two markers and the value, or nothing: a setter called on a short
        // frame would close the caller's.
        if (!ZR_StackPushFrame(instance))
            return;
        if (!ZR_StackPushFrame(instance)) {
            ZR_StackDropFrame(instance);
            return;
        }
        if (!ZR_StackPush(instance, value)) {
            ZR_StackDropFrame(instance);
            ZR_StackDropFrame(instance);
            return;
        }
        setter(instance);
        // The pop answers how many values the setter left on the stack, and those are dropped so
        // the caller's frame is as it was.
        int64_t n = ZR_StackPopFrame(instance);
        ZR_StackDropArgs(instance, &n);
        return;
    }
    ZR_SlotStoreRef(ZR_VarFindOrCreate(instance, name), value);
}

void ZR_SavedVarClear(zrelement *record) {
    if (!record)
        return;
    // The record is zeroed before any release, so it never holds a handle that has already been
    // released while those releases run.
    zrelement old = *record;
    record->value = 0;
    record->key = 0;
    record->attribute = 0;
    ZR_ItemRelease(old.key);
    ZR_ItemRelease(old.value);
    ZR_ItemRelease(old.attribute);
}

void ZR_SavedVarRestore(zrelement *record) {
    if (!record)
        return;
    zrelement old = *record;
    record->value = 0;
    record->key = 0;
    record->attribute = 0;
    // The saved key names the variable and the saved value goes back into it; the copies taken
    // above are released afterwards.
    ZR_VarAssign(ZR_CurrentInstance, old.key, old.value);
    ZR_ItemRelease(old.key);
    ZR_ItemRelease(old.value);
    ZR_ItemRelease(old.attribute);
    ZR_SavedVarClear(record);
}
