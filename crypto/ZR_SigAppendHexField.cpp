/*
 * Appends the label, the bytes as lowercase hex passed through ZR_HexStripLeadingZeros, and CRLF,
 * returning the new end.
 */
#include <cstring>

#include "crypto/zrsig.h"
#include "platform/win32.h"
#include "runtime/zrruntime.h"

char *ZR_SigAppendHexField(char *end, const char *label, const uint8_t *bytes, int64_t count) {
    end = ZR_StrCopyEnd(end, label);
    int64_t digits = ZR_HexEncode(end, bytes, count);
    CharLowerBuffA(end, DWORD(digits));
    ZR_HexStripLeadingZeros(end);
    end += strlen(end);
    return ZR_StrCopyEnd(end, "\r\n");
}
