// Decimal text of a 64-bit integer.
#include "runtime/zrruntime.h"

int64_t ZR_IntToText(char *buffer, int64_t number) {
    // The magnitude in unsigned arithmetic, so INT64_MIN needs no special
    // case.
    uint64_t magnitude = number < 0 ? 0 - uint64_t(number) : uint64_t(number);
    char digits[20];
    int count = 0;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int64_t length = 0;
    if (number < 0)
        buffer[length++] = '-';
    while (count > 0)
        buffer[length++] = digits[--count];
    buffer[length] = 0;
    return length;
}
