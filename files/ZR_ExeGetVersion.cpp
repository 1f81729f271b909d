// The version of the running program's file.
#include <cstring>

#include "files/zrfile.h"
#include "files/zrfile_internal.h"
#include "runtime/zrruntime.h"

void ZR_ExeGetVersion(uint32_t *major, uint32_t *minor, uint32_t *build, uint32_t *revision) {
    uint32_t most = 0, least = 0;
    char path[260];
    DWORD n = GetModuleFileNameA(static_cast<HMODULE>(g_moduleHandle), path, sizeof path);
    // A cut name would name another file: no version then.
    DWORD size = n > 0 && n < sizeof path ? GetFileVersionInfoSizeA(path, nullptr) : 0;
    if (size > 0) {
        if (void *block = ZR_MemAlloc(size)) {
            LPVOID fixed = nullptr;
            UINT length = 0;
            if (GetFileVersionInfoA(path, 0, size, block) &&
                VerQueryValueA(block, "\\", &fixed, &length) && fixed &&
                length >= sizeof(VS_FIXEDFILEINFO)) {
                VS_FIXEDFILEINFO info;
                memcpy(&info, fixed, sizeof info);
                most = info.dwFileVersionMS;
                least = info.dwFileVersionLS;
            }
            ZR_MemFree(block);
        }
    }
    // Without a version block every part is 0.
    if (major)
        *major = most >> 16;
    if (minor)
        *minor = most & 0xFFFFu;
    if (build)
        *build = least >> 16;
    if (revision)
        *revision = least & 0xFFFFu;
}

VARIANT *ZR_ExeVersionVariant(VARIANT *variant) {
    uint32_t major = 0, minor = 0, build = 0, revision = 0;
    ZR_ExeGetVersion(&major, &minor, &build, &revision);
    VariantInit(variant);
    variant->vt = VT_I4;
    // In unsigned 32 bits; the bit pattern is the stored value.
    uint32_t combined = major * 1000000u + minor * 10000u + build * 100u + revision;
    int32_t value;
    memcpy(&value, &combined, sizeof value);
    variant->lVal = value;
    return variant;
}
