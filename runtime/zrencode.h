// Byte-to-text encoders and their readers: base64 (standard alphabet, no
// '=' on output), upper-case hexadecimal, "0x" number text, the "INS:"
// instance prefix of names, and big numbers written as decimal, "0x"
// hexadecimal or "0s" base64. Included by runtime/zrruntime.h.
//
// Lengths and counts are signed; a count below 1 encodes or decodes
// nothing. Only ZR_HexString allocates.
#ifndef ZR_RUNTIME_ZRENCODE_H
#define ZR_RUNTIME_ZRENCODE_H

#include "runtime/zrvalue.h"
#include <cstdint>

// Output sizes, zero byte included.
#define ZR_BASE64_TEXT_SIZE(len) (((len) + 2) / 3 * 4 + 1)
#define ZR_HEX_TEXT_SIZE 19        // ZR_HexText
#define ZR_INSTANCE_PREFIX_SIZE 24 // ZR_FormatInstancePrefix

bool ZR_IsBase64Char(int ch);
// Writes the text and a zero byte; returns the text length.
int64_t ZR_Base64Encode(char *out, const void *in, int64_t len);
// Stores at most capacity bytes but always reads the whole text; returns
// the count stored. Bytes outside the alphabet are skipped.
int64_t ZR_Base64Decode(void *out, int64_t capacity, const char *text, int64_t len);

int64_t ZR_HexEncode(char *out, const void *in, int64_t len);
int64_t ZR_HexEncode16(char *out, const uint16_t *in, int64_t count);
// A byte is two adjacent hex digits; any other character breaks a pair.
int64_t ZR_HexDecode(void *out, int64_t capacity, const char *text, int64_t len);
// "0x" and at least 8 digits (all significant ones above 2^32 - 1).
int64_t ZR_HexText(char *out, uint64_t value);
// The interned STRING of ZR_HexText(value), one reference for the caller.
zrvalue ZR_HexString(uint64_t value);

// "INS:0x........:" for a non-zero id; for 0 nothing is written.
void ZR_FormatInstancePrefix(uint64_t id, char *out);
// The name after an "INS:number:" prefix, or the name itself. A non-zero
// number is stored in *instanceValue; it is only a number, which the caller
// must look up before it can stand for an instance.
const char *ZR_StripInstancePrefix(uint64_t *instanceValue, const char *name);
// Reads a decimal, "0x" hexadecimal or "0s"/plain base64 number into out,
// big-endian and right-aligned over outLen bytes. Returns the count of
// significant bytes (at least 1), or 0 (out cleared) when the text is no
// number.
int64_t ZR_ParseBigNumber(uint8_t *out, int64_t outLen, const char *text, int64_t textLen);

#endif
