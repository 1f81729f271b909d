// ASCII character classes and hex digits: the same in every locale and for
// either signedness of char (bytes above 127 are in no class). The libraries
// above the platform layer share these instead of writing their own.
#ifndef ZR_RUNTIME_ZRASCII_H
#define ZR_RUNTIME_ZRASCII_H

inline bool ZR_IsAsciiDigit(int c) {
    return c >= '0' && c <= '9';
}

inline bool ZR_IsAsciiLower(int c) {
    return c >= 'a' && c <= 'z';
}

inline bool ZR_IsAsciiUpper(int c) {
    return c >= 'A' && c <= 'Z';
}

inline bool ZR_IsAsciiLetter(int c) {
    return ZR_IsAsciiLower(c) || ZR_IsAsciiUpper(c);
}

inline bool ZR_IsHexDigit(int c) {
    return ZR_IsAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The value of a hex digit; 0 for any other byte.
inline int ZR_HexDigitValue(int c) {
    if (ZR_IsAsciiDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// A byte of a name: a letter, a digit or '_'.
inline bool ZR_IsAsciiWordChar(int c) {
    return ZR_IsAsciiLetter(c) || ZR_IsAsciiDigit(c) || c == '_';
}

#endif
