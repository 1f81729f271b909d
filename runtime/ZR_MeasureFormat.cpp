// Text of a measure: pixels, a length in inches, millimetres or points, and
// a percentage, joined by '+' between positive parts, negative pixels last
// ("10+2in", "2in-5").
#include <cstring>

#include "runtime/zrruntime.h"

namespace {

// One part is at most a sign, 309 digits, the separator, three decimals, a
// '+' and a three-letter unit: 318 characters, so three fit the buffer.
struct zrmeasureout {
    char *buffer;
    int64_t length;
};

void Append(zrmeasureout *out, const char *text, int64_t length) {
    int64_t room = ZR_MEASURE_TEXT_MAX - 1 - out->length;
    if (length > room)
        length = room;
    memcpy(out->buffer + out->length, text, static_cast<size_t>(length));
    out->length += length;
}

// Three fixed decimals for fractions, trailing zeros and '.' dropped.
void AppendNumber(zrmeasureout *out, double x) {
    char text[ZR_NUMBER_TEXT_MAX];
    int64_t length = ZR_FormatNumber(nullptr, x, text, sizeof text, -3);
    Append(out, text, ZR_TrimZeros(text + length, text) - text);
}

} // namespace

int64_t ZR_MeasureFormat(const zrmeasure *measure, char *buffer, uint8_t forceZero) {
    if (buffer == nullptr)
        return 0;
    zrmeasureout out = {buffer, 0};
    buffer[0] = '\0';
    if (measure == nullptr)
        return 0;
    bool zero = forceZero != 0;
    if (measure->hasPixels && (measure->pixels > 0 || (measure->pixels == 0 && zero))) {
        AppendNumber(&out, measure->pixels);
        zero = false;
    }
    if (measure->hasLength && (measure->length != 0 || zero)) {
        if (out.length > 0 && measure->length > 0)
            Append(&out, "+", 1);
        if (measure->metric) {
            AppendNumber(&out, measure->length * 1000 * measure->scale / 39.37007874015748);
            Append(&out, "mm", 2);
        } else if (measure->points) {
            AppendNumber(&out, measure->length * measure->scale * 72);
            Append(&out, "pt", 2);
        } else {
            AppendNumber(&out, measure->length * measure->scale);
            Append(&out, "in", 2);
        }
        zero = false;
    }
    if (measure->hasPercent && (measure->percent != 0 || zero)) {
        if (out.length > 0 && measure->percent > 0)
            Append(&out, "+", 1);
        AppendNumber(&out, measure->percent * 100 * measure->scale);
        Append(&out, "pct", 3);
    }
    if (measure->hasPixels && measure->pixels < 0)
        AppendNumber(&out, measure->pixels);
    buffer[out.length] = '\0';
    return out.length;
}
