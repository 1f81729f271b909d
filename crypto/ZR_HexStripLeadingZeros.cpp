/*
 * Drops leading "00" pairs from a null-terminated hex string in place, so "00000f" becomes "0f".
 */
#include <cstring>

#include "crypto/zrsig.h"

void ZR_HexStripLeadingZeros(char *hex) {
    size_t skip = 0;
    while (hex[skip] == '0' && hex[skip + 1] == '0')
        skip += 2;
    if (skip)
        memmove(hex, hex + skip, strlen(hex + skip) + 1);
}
