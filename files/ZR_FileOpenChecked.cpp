// The read open with checks: signature (when a key is given) and
// decompression of gzip files.
//
// Only a key record whose bits are not 0 asks for a signature. A null key
// and a record of 0 bits both mean "no check": a key text that failed to
// parse gives bits 0, so a caller that wants signed files must check the
// parse result itself; such a record does not stand for the built-in key
// here.
#include <cstring>

#include "crypto/zrsig.h"
#include "files/zropen_internal.h"
#include "platform/win32.h"
#include "runtime/zrhooks.h"
#include "runtime/zrruntime.h"

namespace {

const int64_t kBlockMax = 8192;
const char kCaption[] = "IEMorvenlith Error";

void StoreError(uint32_t *errOut, uint32_t code) {
    if (errOut)
        *errOut = code;
}

void Refuse(zrvalue file) {
    ZR_FileClose(file);
    ZR_ItemRelease(file);
}

void RefusalBox(const char *format, const char *kind, const char *name) {
    char text[1024];
    wsprintfA(text, format, kind, name);
    MessageBoxA(nullptr, text, kCaption, MB_OK);
}

// True when the FILE may be used; otherwise the FILE is released and the error
// reported.
bool CheckSignature(zrvalue file, const RsaPublicKey *key, zrfilekindfn kind, const char *shownName,
                    uint32_t *errOut) {
    zrfile *record = ZR_FileItemGet(file);
    if (!ZR_FileLoadToMemory(record)) {
        Refuse(file);
        StoreError(errOut, ZR_FILE_ERROR_OPEN);
        return false;
    }
    const char *kindText = kind ? kind(file) : nullptr;
    if (!kindText) {
        Refuse(file);
        StoreError(errOut, ZR_FILE_ERROR_KIND);
        return false;
    }
    const uint8_t *data = record->underlying
                              ? reinterpret_cast<const uint8_t *>(ZR_ItemData(record->underlying))
                              : nullptr;
    int64_t size = record->size;
    int64_t blockLength = ZR_SigFindBlock(data, size);
    if (blockLength < 1 || blockLength > kBlockMax) {
        if (errOut)
            *errOut = ZR_FILE_ERROR_UNSIGNED;
        else
            RefusalBox("Unsigned %s file not allowed\r\n%s", kindText, shownName);
        Refuse(file);
        return false;
    }
    record->size = size - blockLength;
    uint8_t block[kBlockMax];
    memcpy(block, data + record->size, size_t(blockLength));
    if (ZR_SigVerify(key, data, record->size, 0, block, blockLength) != 0) {
        if (errOut)
            *errOut = ZR_FILE_ERROR_SIGNATURE;
        else
            RefusalBox("Corrupt or invalid %s file signature\r\n%s", kindText, shownName);
        Refuse(file);
        return false;
    }
    return true;
}

} // namespace

zrvalue ZR_FileOpenChecked(zrinstance *inst, const char *name, const RsaPublicKey *key,
                           zrfilekindfn kind, uint32_t *errOut) {
    if (!name) {
        StoreError(errOut, ZR_FILE_ERROR_OPEN);
        return 0;
    }
    name = ZR_OpenStripInstance(&inst, name);
    size_t length = strlen(name);
    if (length > ZR_OPEN_NAME_MAX) {
        StoreError(errOut, ZR_FILE_ERROR_OPEN);
        return 0;
    }
    char copy[ZR_OPEN_NAME_MAX + 1];
    memcpy(copy, name, length + 1);
    if (!StubSource1Test(copy) && !StubSource2Test(copy))
        CharLowerBuffA(copy, DWORD(length));

    zrvalue file = ZR_FileOpenSource(inst, copy);
    // Any key named asks for a check: one that could not be read (bits 0)
    // accepts no signature, rather than letting the file through unchecked.
    bool signedOpen = key != nullptr;
    if (!ZR_FileItemGet(file)) {
        // A value that is no FILE cannot be checked, so a signed open does
        // not hand it out.
        if (signedOpen && file != 0) {
            ZR_FileClose(file);
            ZR_ItemRelease(file);
            file = 0;
        }
        StoreError(errOut, ZR_FILE_ERROR_OPEN);
        return file;
    }
    if (signedOpen && !CheckSignature(file, key, kind, name, errOut))
        return 0;

    zrfile *record = ZR_FileItemGet(file);
    if (inst && !inst->gunzip)
        return file;
    if (record->sourceA || record->sourceB || record->sourceC)
        return file;
    switch (ZR_FileGunzip(file)) {
    case ZR_GUNZIP_BAD:
        Refuse(file);
        StoreError(errOut, ZR_FILE_ERROR_OPEN);
        return 0;
    case ZR_GUNZIP_SETUP_FAILED:
        StoreError(errOut, ZR_FILE_ERROR_INFLATE);
        return file;
    default:
        return file;
    }
}

zrvalue ZR_FileOpenRead(zrinstance *inst, const char *name) {
    return ZR_FileOpenChecked(inst, name, nullptr, ZR_FileKindData, nullptr);
}
