// Literal texts that become numbers: a canonical number literal whose value
// survives the number word (or value) exactly. Anything else stays text, so
// compiled scripts print every literal as it was written.
#include "runtime/zrruntime.h"

namespace {

// An integer text of more than 10 digits is never taken as a number: the
// reader wraps modulo 2^64, so a 20-digit text could come back "exactly" as
// a different number.
bool TooManyDigits(const char *text, int64_t length) {
    int64_t digits = length;
    if (length > 0 && text[0] == '-')
        --digits;
    return digits > 10;
}

} // namespace

zrcodeword ZR_CodeNumberFromText(zrinstance *instance, const char *text, int64_t length) {
    (void)instance;
    int kind = ZR_ClassifyNumberText(text, length);
    if (kind == -1) {
        // Canonical fractions have at most 20 characters, well inside the
        // float32 range.
        double d = ZR_TextToDouble(text, length);
        zrcodeword word = ZR_NumPack32(static_cast<double>(static_cast<float>(d)));
        if (ZR_NumUnpack32(word) == d)
            return word;
    } else if (kind == 1 && !TooManyDigits(text, length)) {
        int64_t n = ZR_TextToInt(text, length);
        zrcodeword word = ZR_MakeIntCode(static_cast<int32_t>(static_cast<uint32_t>(n)));
        if (static_cast<int64_t>(static_cast<int32_t>(word)) == n)
            return word;
    }
    return ZR_NULL_CODE;
}

zrvalue ZR_ValueNumberFromText(zrinstance *instance, const char *text, int64_t length) {
    (void)instance;
    int kind = ZR_ClassifyNumberText(text, length);
    if (kind == -1) {
        double d = ZR_TextToDouble(text, length);
        zrvalue value = ZR_NumPack64(static_cast<double>(static_cast<float>(d)));
        if (ZR_NumUnpack64(value) == d)
            return value;
    } else if (kind == 1 && !TooManyDigits(text, length)) {
        int64_t n = ZR_TextToInt(text, length);
        zrvalue value = ZR_MakeInt(static_cast<int32_t>(static_cast<uint32_t>(n)));
        if (static_cast<int64_t>(value) == n)
            return value;
    }
    return ZR_NULL_HANDLE;
}
