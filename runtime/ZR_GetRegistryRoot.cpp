// The predefined registry keys by name, as the registry commands take them.
#include "runtime/zrruntime.h"

namespace {

char *rootNames[8] = {
    nullptr,
    const_cast<char *>("CLASSES_ROOT"),
    const_cast<char *>("CURRENT_CONFIG"),
    const_cast<char *>("CURRENT_USER"),
    const_cast<char *>("DYN_DATA"),
    const_cast<char *>("LOCAL_MACHINE"),
    const_cast<char *>("PERFORMANCE_DATA"),
    const_cast<char *>("USERS"),
};

// The Win32 handles, sign-extended from their 32-bit form.
const uint64_t rootKeys[8] = {
    0,
    0xFFFFFFFF80000000ull, // HKEY_CLASSES_ROOT
    0xFFFFFFFF80000005ull, // HKEY_CURRENT_CONFIG
    0xFFFFFFFF80000001ull, // HKEY_CURRENT_USER
    0xFFFFFFFF80000006ull, // HKEY_DYN_DATA
    0xFFFFFFFF80000002ull, // HKEY_LOCAL_MACHINE
    0xFFFFFFFF80000004ull, // HKEY_PERFORMANCE_DATA
    0xFFFFFFFF80000003ull, // HKEY_USERS
};

} // namespace

uint64_t ZR_GetRegistryRoot(zrinstance *instance) {
    zrvalue *top = ZR_StackSlot(instance, 0);
    if (top)
        ZR_SlotUpperCase(instance, top);
    int64_t slot = ZR_NameTableIndex(rootNames, 8, top ? *top : ZR_NULL_HANDLE);
    return slot > 0 && slot < 8 ? rootKeys[slot] : 0;
}
