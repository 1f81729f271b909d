// Reading a FILE from its position to the end into a STRING.
#include "files/zrfile.h"
#include "files/zrfile_internal.h"

namespace {

const int64_t kSizeCap = 0x7FF00000;
const int64_t kFirstRead = 1024;
const int64_t kPiece = 0x80000;

} // namespace

zrvalue ZR_FileReadAll(zrvalue file) {
    int64_t n = ZR_FileGetSize(file);
    if (n > kSizeCap)
        n = kSizeCap;
    // A known size is read in one call; otherwise reads start at 1024 bytes and the item grows by
    // 512 KiB each time a read fills its request. Example: 1500 bytes of unknown size read 1024,
    // grow, read 476, then trim to 1500.
    bool sized = n >= 1;
    if (!sized)
        n = kFirstRead;
    zrvalue item = ZR_StringNew(uint64_t(n));
    if (!ZR_IsItemValue(item))
        ZR_RuntimeOutOfMemory();
    int64_t total = 0;
    for (;;) {
        int64_t got = ZR_FileRead(file, ZR_ItemData(item) + total, n);
        if (got < 0)
            got = 0;
        total += got;
        if (got < n || sized)
            break;
        n = kPiece;
        item = ZR_ItemResize(item, uint64_t(total + kPiece));
        if (!ZR_IsItemValue(item))
            ZR_RuntimeOutOfMemory();
    }
    // The trim is skipped only when a sized read filled the whole item.
    if (!(sized && total == n)) {
        item = ZR_ItemResize(item, uint64_t(total));
        if (!ZR_IsItemValue(item))
            ZR_RuntimeOutOfMemory();
    }
    return item;
}
