// Code words of the compiled script and the .zrc writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "runtime/zrruntime.h"

// Capacity of the code-word buffer, the closing null word included.
#define ZRC_WORD_CAPACITY 1048576u

// Class-01 word layout: opcode in bits 29..24, operand in bits 23..0.
#define ZRC_OPERAND_MASK 0x00FFFFFFu
#define ZRC_INLINE 0x00800000u             // operand is an inline number
#define ZRC_INLINE_TAIL 0x00400000u        // the _tail before the number was absorbed
#define ZRC_INLINE_THOUSANDTHS 0x00200000u // the number is value x 1000
#define ZRC_INLINE_VALUE 0x001FFFFFu

enum zrcopcode {
    ZRC_OP_REF = 0,
    ZRC_OP_LABEL = 1,
    ZRC_OP_LINE = 2,
    ZRC_OP_CALL = 3,
    ZRC_OP_POP = 4,
    ZRC_OP_TAIL = 5,
    ZRC_OP_GOTO = 7,
    ZRC_OP_IF = 8,
    ZRC_OP_IFNOT = 9,
    ZRC_OP_RETURN = 10,
    ZRC_OP_TAIL2 = 11,
    ZRC_OP_LINE_TAIL = 12,
    ZRC_OP_LINE_TAIL2 = 13,
    ZRC_OP_IDLEGOTO = 14,
    ZRC_OP_IDLEIF = 15,
    ZRC_OP_IDLEIFNOT = 16,
    ZRC_OP_IDLEIFLESS = 46,
};

inline uint32_t ZrcClass(zrcodeword w) {
    return w >> 30;
}
inline uint32_t ZrcOpcode(zrcodeword w) {
    return (w >> 24) & 0x3F;
}
inline zrcodeword ZrcOpWord(uint32_t opcode, uint32_t operand) {
    return 0x40000000u | (opcode << 24) | (operand & ZRC_OPERAND_MASK);
}

// Opcode of a pseudo-command item (1..13), or -1.
int ZrcPseudoOpcode(uint32_t item);
// Opcode that a _call of the command absorbs (17..45, 47, 52..63), or -1.
int ZrcOperatorOpcode(uint32_t command);

bool IsItemRefCode(zrcodeword word);
bool IsBracketChar(int c);

// Appends the code of one word to the buffer, merging it with the words
// before it. A full buffer is fatal ("Code Words Overflow").
void EncodeWord(const char *word, zrcodeword *buffer, uint32_t *count, uint8_t quoted);

// Cuts the listing into words in place and builds the compiled-script image
// in memory. Every failure is fatal, naming shownPath.
void BuildZrcImage(char *listing, std::vector<uint8_t> *image, const char *shownPath);

// The same, written to path. Every failure is fatal, naming shownPath (path
// when null).
bool WriteZrc(char *listing, const char *path, const char *shownPath = nullptr);

// The image as one gzip member (deflated in one call, CRC and size in its
// trailer); false when it cannot be made.
bool GzipImage(const void *bytes, uint64_t size, std::vector<uint8_t> *member);

// Writes bytes as the whole of path (its "disk:" name, so nothing else in the
// name counts as a prefix); false on any failure.
bool WriteFileBytes(const char *path, const std::vector<uint8_t> &bytes);

// Rewrites path as the gzip stream of the image bytes; false on any failure.
bool GzipFile(const char *path, const void *bytes, uint64_t size);
