/*
 * Copies a string with its NUL and returns the NUL's address, for chaining.
 */
#include <cstring>

#include "crypto/zrsig.h"

char *ZR_StrCopyEnd(char *destination, const char *source) {
    size_t length = strlen(source);
    memcpy(destination, source, length + 1);
    return destination + length;
}
