// Recognising image and document files by their first bytes.
#include <cstring>

#include "files/zrfile.h"

// Lower-case names after an empty first entry, in the order Test tries the types.
const char *const g_fileTypeNames[11] = {"",    "ico", "bmp", "pic",  "gif", "tiff",
                                         "png", "emf", "wmf", "jpeg", "pdf"};

namespace {

const int kSniffSize = 1024;

// memcpy reads in native byte order with no alignment demand on b.
uint16_t U16(const uint8_t *b, int at) {
    uint16_t v;
    memcpy(&v, b + at, 2);
    return v;
}

uint32_t U32(const uint8_t *b, int at) {
    uint32_t v;
    memcpy(&v, b + at, 4);
    return v;
}

// The first test that matches wins; b must hold kSniffSize bytes, as the searches scan that far.
zrfiletype Test(const uint8_t *b, uint32_t *sizeOut) {
    if (U16(b, 0) == 0 && (U16(b, 2) == 1 || U16(b, 2) == 2))
        return ZR_FILETYPE_ICO;
    if (b[0] == 'B' && b[1] == 'M' && U16(b, 28) >= 1 && U16(b, 28) <= 64 && U16(b, 30) <= 5)
        return ZR_FILETYPE_BMP;
    if (b[0] == 0x34 && b[1] == 0x12)
        return ZR_FILETYPE_PIC;
    if (memcmp(b, "GIF87a", 6) == 0 || memcmp(b, "GIF89a", 6) == 0)
        return ZR_FILETYPE_GIF;
    if (((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M')) &&
        ((b[2] == '*' && b[3] == 0) || (b[2] == 0 && b[3] == '*')))
        return ZR_FILETYPE_TIFF;
    if (b[0] == 0x89 && memcmp(b + 1, "PNG", 3) == 0 && b[4] == 0x0D && b[5] == 0x0A)
        return ZR_FILETYPE_PNG;
    if (U32(b, 40) == 0x464D4520u) {
        if (sizeOut)
            *sizeOut = U32(b, 48);
        return ZR_FILETYPE_EMF;
    }
    // When the first four bytes match that value, the standard header is taken to start 22 bytes
    // in.
    int header = U32(b, 0) == 0x9AC6CDD7u ? 22 : 0;
    if (U16(b, header + 2) == 9 && U16(b, header) == 1) {
        // The value at header+6 counts 16-bit words: a header of 22 with 1000 there gives 2022
        // bytes.
        if (sizeOut)
            *sizeOut = uint32_t(header) + 2u * U32(b, header + 6);
        return ZR_FILETYPE_WMF;
    }
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF &&
        (ZR_MemFind(b + 3, kSniffSize - 3, "JFIF", 4) ||
         ZR_MemFind(b + 3, kSniffSize - 3, "Exif", 4) || b[3] == 0xDB ||
         (b[3] >= 0xE0 && b[3] <= 0xEF) || b[3] == 0xFE))
        return ZR_FILETYPE_JPEG;
    // "%PDF" anywhere in the first 1024 bytes counts, not only at the start.
    if (ZR_MemFind(b, kSniffSize, "%PDF", 4))
        return ZR_FILETYPE_PDF;
    return ZR_FILETYPE_NONE;
}

} // namespace

zrfiletype ZR_FileSniffType(zrvalue file, uint32_t *sizeOut) {
    if (file == 0 || file == ZR_NULL_HANDLE)
        return ZR_FILETYPE_NONE;
    uint8_t buffer[kSniffSize];
    // Bytes past the end of a short file stay zero, so the tests never see stale stack data.
    memset(buffer, 0, sizeof buffer);
    int64_t got = ZR_FileRead(file, buffer, kSniffSize);
    // Stepping back by what was read leaves the FILE's position as it was.
    if (got > 0)
        ZR_FileSeek(file, -got, 1);
    zrfiletype type = Test(buffer, sizeOut);
    if (type != ZR_FILETYPE_NONE)
        return type;
    // Data behind a 128-byte prefix (a Mac file header); the tail stays.
    memmove(buffer, buffer + 128, kSniffSize - 128);
    return Test(buffer, sizeOut);
}
