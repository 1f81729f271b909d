// The "INS:number:" prefix that selects a player instance by name. The
// number is handed back as a plain value: the name comes from scripts, so
// only the player's own registry may turn it into an instance.
#include "runtime/zrruntime.h"

#include <cstring>

void ZR_FormatInstancePrefix(uint64_t id, char *out) {
    if (id == 0)
        return;
    memcpy(out, "INS:", 4);
    int64_t length = ZR_HexText(out + 4, id);
    out[4 + length] = ':';
    out[5 + length] = 0;
}

static bool HasInstancePrefix(const char *name) {
    static const char kPrefix[] = "INS:";
    for (int i = 0; i < 4; ++i) {
        char ch = name[i];
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
        if (ch != kPrefix[i])
            return false; // also stops at the zero byte of a short name
    }
    return true;
}

const char *ZR_StripInstancePrefix(uint64_t *instanceValue, const char *name) {
    if (name == nullptr || !HasInstancePrefix(name))
        return name;
    const char *number = name + 4;
    const char *end = number;
    while (*end != 0 && *end != ':')
        ++end;
    // Longer number text is cut: 18 characters hold "0x" and 16 digits.
    char buffer[19];
    int64_t length = end - number;
    if (length > 18)
        length = 18;
    memcpy(buffer, number, size_t(length));
    buffer[length] = 0;
    uint64_t value = uint64_t(ZR_TextToInt(buffer, length));
    if (value != 0 && instanceValue != nullptr)
        *instanceValue = value;
    return *end == ':' ? end + 1 : end;
}
