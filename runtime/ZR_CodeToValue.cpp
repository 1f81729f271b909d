// Code words to values and numbers: integer words sign-extend, number words
// unpack, references convert as the item they name.
#include "runtime/zrruntime.h"
#include "runtime/zrvalues_internal.h"

namespace {

// The top two bits pick the kind: 1 is a reference and 2 a packed number, while 0 and 3 both fall
// to the integer cases below.
inline uint32_t WordClass(zrcodeword code) {
    return code >> 30;
}

// Reading the 32 bits as signed sign-extends them, so a class-3 word such as 0xFFFFFFFF gives -1
// and a class-0 word stays non-negative.
inline int64_t IntegerWord(zrcodeword code) {
    return static_cast<int32_t>(code);
}

} // namespace

zrvalue ZR_CodeToValue(zrinstance *, zrcodeword code) {
    switch (WordClass(code)) {
    case 1:
        return ZR_RefCodeToValue(code);
    case 2:
        // The number is unpacked from its 32-bit form and packed again in the 64-bit value form.
        return ZR_NumPack64(ZR_NumUnpack32(code));
    default:
        return static_cast<zrvalue>(IntegerWord(code));
    }
}

int64_t ZR_CodeToInt(zrinstance *instance, zrcodeword code) {
    switch (WordClass(code)) {
    case 1:
        return ZR_ValueToInt(instance, ZR_RefCodeToValue(code));
    case 2:
        return ZR_TruncateToInt64(ZR_NumUnpack32(code));
    default:
        return IntegerWord(code);
    }
}

int64_t ZR_CodeToInt64(zrinstance *instance, zrcodeword code) {
    return ZR_CodeToInt(instance, code);
}

double ZR_CodeToDouble(zrinstance *instance, zrcodeword code) {
    switch (WordClass(code)) {
    case 1:
        return ZR_ItemToDouble(instance, ZR_RefCodeToValue(code));
    case 2:
        return ZR_NumUnpack32(code);
    default:
        return static_cast<double>(IntegerWord(code));
    }
}
